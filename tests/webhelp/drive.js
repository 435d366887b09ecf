// Drives a web help site in headless Chromium as a reader would (real key
// presses and clicks, pages opened from disk) and prints what it saw, one
// "key<TAB>value" line each; tests/cli/webhelp_test.cpp judges the lines.
// usage: node drive.js TASK SITE_FOLDER [ARGS...]
//   search SITE QUERY...      per query: "hits<TAB>query<TAB>page page ...", the count shown, marks
//   typing SITE QUERY         types QUERY into the search box, reloads, opens the first hit
//   phone SITE                the site 390 px wide
//   history SITE TOPIC...     opens each topic from the contents, then goes Back
//   keywords SITE TEXT        types TEXT into the keyword filter, then Enter
//   axe URL...                axe-core's findings in the light and the dark scheme:
//                             "violation<TAB>impact<TAB>rule<TAB>count<TAB>first element"
//   shot URL FILE WIDTH HEIGHT light|dark [SELECTOR]   a screenshot, SELECTOR clicked first
"use strict";
const puppeteer = require("puppeteer-core");
const fs = require("fs");
const path = require("path");

const [task, site, ...args] = process.argv.slice(2);
const out = (...fields) => console.log(fields.join("\t"));
const url = (suffix) => "file://" + path.resolve(site, "index.html") + (suffix || "");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function launch() {
  return puppeteer.launch({
    executablePath: process.env.SHEAF_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage"],
  });
}

async function waitForResults(page) {
  await page.waitForSelector("#results[data-done]", { timeout: 30000 });
}
async function results(page) {
  return page.$$eval("#results a.result", (as) => as.map((a) => a.getAttribute("data-topic")));
}
async function topicOf(page) {
  const frame = page.frames().find((f) => f.parentFrame() === page.mainFrame());
  return frame ? decodeURIComponent(frame.url().split("/").pop()) : "";
}
async function waitForTopic(page, topic) {
  for (let i = 0; i < 100 && (await topicOf(page)) !== topic; i++) await sleep(50);
  await sleep(100);
}

const tasks = {
  async search(browser) {
    const page = await browser.newPage();
    for (const query of args) {
      await page.goto(url("?q=" + encodeURIComponent(query)));
      await waitForResults(page);
      out("hits", query, (await results(page)).join(" "));
      out("count", query, await page.$eval("#result-count", (p) => p.textContent));
      const marks = await page.$$eval("#results .excerpt mark, #results a.result mark", (ms) =>
        ms.map((m) => m.textContent));
      out("marks", query, marks.join(" "));
    }
  },

  async typing(browser) {
    const page = await browser.newPage();
    await page.goto(url());
    const before = await page.$$eval("script[src^='search/']", (s) => s.length);
    out("scriptsBeforeSearch", before);
    await page.click("#tab-search");
    await page.type("#search-box", args[0], { delay: 20 });
    // The box searches as it is typed: wait for the search of the whole
    // query, not the last one of a piece of it.
    await page.waitForFunction(
      (q) => window.SheafSearch && SheafSearch.currentTerms().join(" ") === SheafSearch.terms(q).join(" ") &&
        document.querySelector("#results[data-done]"),
      { timeout: 30000 }, args[0]);
    out("address", decodeURIComponent(await page.evaluate(() => location.search)));
    out("hits", (await results(page)).join(" "));
    await page.reload();
    await waitForResults(page);
    out("afterReloadBox", await page.$eval("#search-box", (b) => b.value));
    out("afterReloadHits", (await results(page)).join(" "));
    const first = (await results(page))[0];
    await page.click("#results a.result");
    await waitForTopic(page, first);
    const frame = page.frames().find((f) => f.parentFrame() === page.mainFrame());
    await frame.waitForSelector("mark.sheaf-mark", { timeout: 10000 }).catch(() => {});
    out("topicMarks", (await frame.$$eval("mark.sheaf-mark", (ms) => ms.map((m) => m.textContent))).join(" "));
  },

  async phone(browser) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 800 });
    await page.goto(url());
    out("sideDesktop", await page.$eval("#side", (s) => Math.round(s.getBoundingClientRect().width)));
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.goto(url());
    await waitForTopic(page, await page.evaluate(() => SHEAF_PAGES[0][1]));
    out("viewport", await page.$eval("meta[name=viewport]", (m) => m.content).catch(() => ""));
    const widths = () => page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    out("widthClosed", (await widths()).join(" "));
    const visible = (sel) => page.$eval(sel, (e) => e.getBoundingClientRect().width > 0 && getComputedStyle(e).display !== "none");
    out("sideClosed", await visible("#side"));
    out("menuButton", await visible("#menu-button"));
    out("topicWidth", await page.$eval("#topic", (f) => Math.round(f.getBoundingClientRect().width)));
    await page.click("#menu-button");
    out("sideOpen", await visible("#side"));
    out("widthOpen", (await widths()).join(" "));
    out("sideOpenWidth", await page.$eval("#side", (s) => Math.round(s.getBoundingClientRect().width)));
    const target = args[0];
    await page.click(`#contents a[data-topic='${target}']`);
    await waitForTopic(page, target);
    out("sideAfterChoice", await visible("#side"));
    out("topic", await topicOf(page));
    const frame = page.frames().find((f) => f.parentFrame() === page.mainFrame());
    out("topicScroll", (await frame.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth])).join(" "));
  },

  async history(browser) {
    const page = await browser.newPage();
    await page.goto(url());
    await waitForTopic(page, await page.evaluate(() => SHEAF_PAGES[0][1]));
    for (const topic of args) {
      await page.click(`#contents a[data-topic='${topic}']`);
      await waitForTopic(page, topic);
    }
    out("length", await page.evaluate(() => history.length));
    for (let i = 0; i < args.length; i++) {
      await page.goBack({ timeout: 5000 }).catch(() => {});
      await sleep(300);
      out("back", await page.evaluate(() => decodeURIComponent(location.hash.slice(1))), await topicOf(page));
    }
    // A link inside the topic: one entry too.
    const frame = page.frames().find((f) => f.parentFrame() === page.mainFrame());
    const link = await frame.$("a[href$='.htm']");
    if (link) {
      const href = await frame.evaluate((a) => a.getAttribute("href"), link);
      await link.click();
      await waitForTopic(page, href);
      out("followed", await page.evaluate(() => decodeURIComponent(location.hash.slice(1))), await topicOf(page));
      await page.goBack({ timeout: 5000 }).catch(() => {});
      await sleep(500);
      out("backFromLink", await page.evaluate(() => decodeURIComponent(location.hash.slice(1))), await topicOf(page));
    }
    await page.goto(url("#NoSuchPage.htm"));
    await sleep(300);
    out("unknown", await page.$eval("#topic-message", (m) => (m.hidden ? "" : m.textContent)),
      await page.$eval("#topic", (f) => f.hidden));
  },

  async keywords(browser) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 300 });
    await page.goto(url());
    await page.keyboard.press("Tab");
    out("firstTab", await page.evaluate(() => document.activeElement.id));
    await page.keyboard.press("Enter");
    out("afterSkip", await page.evaluate(() => document.activeElement.id));
    await page.click("#tab-keywords");
    await page.click("#keyword-filter");
    await page.keyboard.type(args[0], { delay: 30 });
    await sleep(200);
    const seen = await page.evaluate(() => {
      const list = document.getElementById("keyword-list"), match = list.querySelector("a.match");
      if (!match) return ["", 0, false, false];
      const l = list.getBoundingClientRect(), m = match.getBoundingClientRect();
      return [match.textContent, list.scrollTop, m.top >= l.top - 1 && m.bottom <= l.bottom + 1,
        Math.abs(m.top - l.top) < 2];
    });
    out("match", seen[0]);
    out("scrollTop", seen[1]);
    out("matchInView", seen[2]);
    out("matchAtTop", seen[3]);
    out("entries", (await page.$$eval("#keyword-list > li > a", (as) => as.map((a) => a.textContent))).join("|"));
    out("subtopics", (await page.$$eval("#keyword-list > li", (lis) =>
      lis.map((li) => li.querySelectorAll(":scope ul a").length))).join(" "));
    await page.click("#keyword-only");
    out("shownWhenFiltered", await page.$$eval("#keyword-list > li", (lis) => lis.filter((li) => !li.hidden).length));
    await page.click("#keyword-filter");
    await page.keyboard.press("Enter");
    await sleep(500);
    out("opened", await page.evaluate(() => decodeURIComponent(location.hash.slice(1))), await topicOf(page));
    // The tabs and the tree by keys alone.
    await page.focus("#tab-keywords");
    await page.keyboard.press("ArrowLeft");
    out("tabAfterLeft", await page.evaluate(() => document.activeElement.id + " " +
      document.activeElement.getAttribute("aria-selected")));
    await page.keyboard.press("Tab");
    out("focusInTree", await page.evaluate(() => document.activeElement.getAttribute("role")));
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowDown");
    out("treeDown", await page.evaluate(() => document.activeElement.getAttribute("data-topic")));
    await page.keyboard.press("ArrowLeft");
    out("treeLeft", await page.evaluate(() => document.activeElement.getAttribute("data-topic")));
    await page.keyboard.press("ArrowLeft");
    out("treeCollapsed", await page.evaluate(() => document.activeElement.getAttribute("aria-expanded")));
    const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    out("focusOutline", outline);
    await page.keyboard.press("Enter");
    await sleep(500);
    out("treeEnter", await page.evaluate(() => decodeURIComponent(location.hash.slice(1))));
  },

  async axe(browser) {
    const source = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
    const page = await browser.newPage();
    for (const target of [site, ...args]) for (const scheme of ["light", "dark"]) {
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      await page.goto(target.startsWith("file:") ? target : "file://" + path.resolve(target));
      await sleep(500);
      await page.evaluate(source);
      const found = await page.evaluate(async () => {
        const r = await window.axe.run(document, { resultTypes: ["violations"] });
        return r.violations.map((v) => [v.impact, v.id, v.nodes.length, v.nodes[0] ? v.nodes[0].html.slice(0, 120) : ""]);
      });
      out("page", target, scheme);
      out("colours", target, scheme, await page.evaluate(() =>
        getComputedStyle(document.body).backgroundColor + " " + getComputedStyle(document.body).color));
      for (const v of found) out("violation", ...v);
    }
  },

  async shot(browser) {
    const [file, width, height, scheme, click] = args;
    const page = await browser.newPage();
    await page.setViewport({ width: Number(width), height: Number(height), deviceScaleFactor: 1 });
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme || "light" }]);
    await page.goto(site.startsWith("file:") ? site : url());
    await sleep(800);
    if (click) {
      await page.click(click);
      await sleep(300);
    }
    await page.screenshot({ path: file });
    out("shot", file);
  },
};

(async () => {
  const browser = await launch();
  try {
    await tasks[task](browser);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(String(e && e.stack ? e.stack : e));
  process.exit(1);
});
