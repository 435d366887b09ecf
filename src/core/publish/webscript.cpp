#include "core/publish/webassets.h"

namespace sheaf::publish {

// The frame of the web help (sheaf-web.js): the contents tree, the keyword
// index, the tabs, the topic pane and the address. A topic is named by the
// address's hash (#P0000131.htm), the query by ?q=. Opening a topic adds one
// history entry (the hash); the frame is always moved with replace, so that
// one Back returns to the previous topic.
const char* const kWebScript = R"js((function () {
  "use strict";
  var toc = window.SHEAF_TOC || [], keywords = window.SHEAF_KEYWORDS || [], pages = window.SHEAF_PAGES || [];
  var search = window.SheafSearch;
  var frame = document.getElementById("topic"), message = document.getElementById("topic-message");
  var shown = null, markNext = null;
  // Maps without a prototype: a keyword or a word may be "constructor" or "__proto__".
  var known = Object.create(null), titles = Object.create(null);
  pages.forEach(function (p) { known[p[1]] = true; titles[p[1]] = p[0]; });
  toc.forEach(function (e) { known[e[2].split("#")[0]] = true; });
  function $(id) { return document.getElementById(id); }
  function each(selector, f) { Array.prototype.forEach.call(document.querySelectorAll(selector), f); }

  // ---- contents: a tree of links (role tree), arrow keys move in it ----
  var treeCount = 0;
  function treeItem(name, file, parentList) {
    var li = document.createElement("li"), a = document.createElement("a");
    li.setAttribute("role", "none");
    a.href = "#" + file;
    a.setAttribute("role", "treeitem");
    a.setAttribute("data-topic", file.split("#")[0]);
    a.tabIndex = -1;
    a.appendChild(document.createTextNode(name));
    li.appendChild(a);
    parentList.appendChild(li);
    return a;
  }
  function buildContents(root) {
    var stack = [root], last = null, collapse = toc.length > 200;
    toc.forEach(function (e) {
      var depth = e[0];
      while (stack.length - 1 < depth && last) {
        var ul = document.createElement("ul");
        ul.setAttribute("role", "group");
        ul.id = "group-" + ++treeCount;
        last.parentNode.appendChild(ul);
        last.setAttribute("aria-owns", ul.id);
        setExpanded(last, !collapse || stack.length === 1);
        var twisty = document.createElement("span");
        twisty.className = "twisty";
        twisty.setAttribute("aria-hidden", "true");
        last.insertBefore(twisty, last.firstChild);
        stack.push(ul);
      }
      while (stack.length - 1 > depth) stack.pop();
      last = treeItem(e[1], e[2], stack[stack.length - 1]);
    });
    var first = root.querySelector("a");
    if (first) first.tabIndex = 0;
  }
  function setExpanded(item, open) {
    item.setAttribute("aria-expanded", open ? "true" : "false");
    var group = $(item.getAttribute("aria-owns"));
    if (group) group.hidden = !open;
  }
  function visibleItems() {
    return Array.prototype.filter.call(document.querySelectorAll("#contents a[role=treeitem]"), function (a) {
      return a.offsetParent !== null;
    });
  }
  function focusItem(a) {
    each("#contents a[role=treeitem]", function (b) { b.tabIndex = b === a ? 0 : -1; });
    a.focus();
  }
  function parentItem(a) {
    var group = a.parentNode.parentNode;
    return group.getAttribute("role") === "group" ? document.querySelector("[aria-owns='" + group.id + "']") : null;
  }
  function onTreeKey(e) {
    var a = e.target, items = visibleItems(), i = items.indexOf(a), expanded = a.getAttribute("aria-expanded");
    if (i < 0) return;
    var next = null;
    if (e.key === "ArrowDown") next = items[i + 1];
    else if (e.key === "ArrowUp") next = items[i - 1];
    else if (e.key === "Home") next = items[0];
    else if (e.key === "End") next = items[items.length - 1];
    else if (e.key === "ArrowRight") {
      if (expanded === "false") setExpanded(a, true);
      else if (expanded === "true") next = items[i + 1];
    } else if (e.key === "ArrowLeft") {
      if (expanded === "true") setExpanded(a, false);
      else next = parentItem(a);
    } else return;
    e.preventDefault();
    if (next) focusItem(next);
  }

  // ---- keyword index: one entry a keyword, its topics under it ----
  function buildKeywords(list) {
    var groups = [], byName = Object.create(null), last = null;
    keywords.forEach(function (e) {
      if (e[0] === 0) {
        last = byName[e[1]];
        if (!last) { last = byName[e[1]] = { name: e[1], topics: [], subs: [] }; groups.push(last); }
        last.topics.push(e[2]);
      } else if (last) last.subs.push({ name: e[1], topic: e[2] });
    });
    groups.forEach(function (g) {
      var li = document.createElement("li"), a = document.createElement("a");
      a.href = "#" + g.topics[0];
      a.textContent = g.name;
      a.className = "keyword";
      a.setAttribute("data-topic", g.topics[0].split("#")[0]);
      li.appendChild(a);
      var subs = g.topics.length > 1 ? g.topics.map(function (t) {
        return { name: titles[t.split("#")[0]] || t, topic: t };
      }) : [];
      subs = subs.concat(g.subs);
      if (subs.length) {
        var ul = document.createElement("ul");
        subs.forEach(function (s) {
          var sli = document.createElement("li"), sa = document.createElement("a");
          sa.href = "#" + s.topic;
          sa.textContent = s.name;
          sa.setAttribute("data-topic", s.topic.split("#")[0]);
          sli.appendChild(sa);
          ul.appendChild(sli);
        });
        li.appendChild(ul);
      }
      list.appendChild(li);
    });
  }
  var keywordMatch = null;
  function filterKeywords() {
    var wanted = search.fold($("keyword-filter").value.trim()), only = $("keyword-only").checked;
    var entries = document.querySelectorAll("#keyword-list > li"), first = null, firstContaining = null;
    for (var i = 0; i < entries.length; i++) {
      var name = search.fold(entries[i].firstChild.textContent), at = wanted ? name.indexOf(wanted) : -1;
      if (at === 0 && !first) first = entries[i];
      if (at >= 0 && !firstContaining) firstContaining = entries[i];
      entries[i].hidden = only && wanted !== "" && at < 0;
      entries[i].firstChild.classList.remove("match");
    }
    keywordMatch = wanted ? first || firstContaining : null;
    var list = $("keyword-list");
    if (keywordMatch) {
      keywordMatch.firstChild.classList.add("match");
      list.scrollTop += keywordMatch.getBoundingClientRect().top - list.getBoundingClientRect().top;
    } else if (!wanted) list.scrollTop = 0;
  }

  // ---- tabs (role tablist; arrow keys move between them) ----
  var tabNames = ["contents", "keywords", "search"];
  function activate(tab, focus) {
    tabNames.forEach(function (name) {
      var button = $("tab-" + name), on = name === tab;
      button.setAttribute("aria-selected", on ? "true" : "false");
      button.tabIndex = on ? 0 : -1;
      $(name + "-pane").hidden = !on;
      if (on && focus) button.focus();
    });
  }

  // ---- topics ----
  function mark(file) {
    var page = file.split("#")[0], first = null;
    each("#side a[data-topic]", function (a) {
      var on = a.getAttribute("data-topic") === page, inTree = a.getAttribute("role") === "treeitem";
      a.classList.toggle("current", on && inTree);
      if (on && inTree) a.setAttribute("aria-current", "page"); else a.removeAttribute("aria-current");
      if (on && inTree && !first) first = a;
    });
    if (first) {
      for (var up = parentItem(first); up; up = parentItem(up)) setExpanded(up, true);
      each("#contents a[role=treeitem]", function (b) { b.tabIndex = b === first ? 0 : -1; });
      if (first.scrollIntoView) first.scrollIntoView({ block: "nearest" });
    }
    document.title = (titles[page] ? titles[page] + " - " : "") + (window.SHEAF_TITLE || "");
  }
  function showTopic(file) {
    if (!file) file = pages.length ? pages[0][1] : "";
    if (!file || file === shown) return;
    shown = file;
    if (!known[file.split("#")[0]]) {
      frame.hidden = true;
      message.hidden = false;
      message.textContent = "ページ「" + file + "」はこのヘルプにありません。";
      document.title = window.SHEAF_TITLE || "";
      return;
    }
    message.hidden = true;
    frame.hidden = false;
    mark(file);
    // replace: the hash already made this topic's history entry.
    frame.contentWindow.location.replace("html/" + file);
  }
  function hashTopic() {
    try { return decodeURIComponent(location.hash.replace(/^#/, "")); } catch (e) { return location.hash.slice(1); }
  }
  function setQueryInAddress(q) {
    var url = location.pathname + (q ? "?q=" + encodeURIComponent(q) : "") + location.hash;
    try { history.replaceState(history.state, "", url); } catch (e) { /* some browsers refuse on file:// */ }
  }

  buildContents($("contents"));
  buildKeywords($("keyword-list"));
  $("contents").addEventListener("keydown", onTreeKey);
  $("contents").addEventListener("click", function (e) {
    if (e.target.className === "twisty") {
      e.preventDefault();
      var a = e.target.parentNode;
      setExpanded(a, a.getAttribute("aria-expanded") !== "true");
    }
  });
  tabNames.forEach(function (name, i) {
    var button = $("tab-" + name);
    button.addEventListener("click", function () { activate(name, false); });
    button.addEventListener("keydown", function (e) {
      var to = e.key === "ArrowRight" ? i + 1 : e.key === "ArrowLeft" ? i - 1 : e.key === "Home" ? 0 :
        e.key === "End" ? tabNames.length - 1 : null;
      if (to === null) return;
      e.preventDefault();
      activate(tabNames[(to + tabNames.length) % tabNames.length], true);
    });
  });
  var box = $("search-box"), typing = null;
  box.addEventListener("input", function () {
    setQueryInAddress(box.value);
    clearTimeout(typing);
    typing = setTimeout(function () { search.show(box.value); }, 150);
  });
  $("search-form").addEventListener("submit", function (e) {
    e.preventDefault();
    clearTimeout(typing);
    setQueryInAddress(box.value);
    search.show(box.value);
  });
  $("results").addEventListener("click", function (e) {
    var a = e.target.closest && e.target.closest("a.result");
    if (!a) return;
    markNext = search.currentTerms();
    // The topic shown already does not load again: it is told now.
    if (shown && a.getAttribute("data-topic") === shown.split("#")[0] && !frame.hidden) {
      frame.contentWindow.postMessage({ sheafMark: markNext }, "*");
      markNext = null;
    }
  });
  $("keyword-filter").addEventListener("input", filterKeywords);
  $("keyword-only").addEventListener("change", filterKeywords);
  $("keyword-filter").addEventListener("keydown", function (e) {
    if (e.key === "Enter" && keywordMatch) {
      e.preventDefault();
      location.hash = keywordMatch.firstChild.getAttribute("href").slice(1);
    }
  });
  function openMenu(open) {
    document.body.classList.toggle("menu-open", open);
    $("menu-button").setAttribute("aria-expanded", open ? "true" : "false");
  }
  $("menu-button").addEventListener("click", function () {
    openMenu(!document.body.classList.contains("menu-open"));
  });
  $("side").addEventListener("click", function (e) {
    if (e.target.closest && e.target.closest("a[data-topic]") && !e.target.classList.contains("twisty"))
      openMenu(false);
  });
  document.addEventListener("keydown", function (e) {
    if (e.key === "Escape" && document.body.classList.contains("menu-open")) {
      openMenu(false);
      $("menu-button").focus();
    }
  });
  $("skip-link").addEventListener("click", function (e) {
    e.preventDefault();
    (frame.hidden ? message : frame).focus();
  });
  window.addEventListener("hashchange", function () { showTopic(hashTopic()); });
  // A topic tells which page it is when it has loaded (also after a link
  // inside it was followed, or Back within the frame).
  window.addEventListener("message", function (e) {
    if (e.source !== frame.contentWindow || !e.data || typeof e.data.sheafTopic !== "string") return;
    var topic = e.data.sheafTopic;
    if (topic !== shown) {
      shown = topic;
      location.replace("#" + topic);
      mark(topic);
    }
    if (markNext && markNext.length) frame.contentWindow.postMessage({ sheafMark: markNext }, "*");
    markNext = null;
  });

  var query = new URLSearchParams(location.search).get("q");
  if (query) {
    box.value = query;
    activate("search", false);
    markNext = search.terms(query);
    search.show(query);
    // On a phone the results are behind the menu button: show them.
    if (window.matchMedia && window.matchMedia("(max-width: 700px)").matches) openMenu(true);
  } else {
    activate("contents", false);
  }
  showTopic(hashTopic());
})();
)js";

} // namespace sheaf::publish
