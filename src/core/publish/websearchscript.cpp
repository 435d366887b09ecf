#include "core/publish/webassets.h"

namespace sheaf::publish {

// The search of the web help (sheaf-search.js). A query is words split at
// blanks, or phrases in double quotes; a page is found when its title or text
// holds every one of them as typed (Latin letters folded as the help viewer
// folds them). The index shards give candidates by the one- and
// two-character pieces of the words; the page texts then confirm each
// candidate, so that pieces standing apart on a page never make a hit. Both
// are script files loaded when first needed: a page opened from disk may
// not fetch files, but it may add script elements.
const char* const kSearchScript = R"js((function () {
  "use strict";
  var manifest = window.SHEAF_SEARCH || { index: 0, text: [] };
  // A page is [title, file], or the number of the contents entry that names it so.
  var toc = window.SHEAF_TOC || [];
  var pages = window.SHEAF_PAGES = (window.SHEAF_PAGES || []).map(function (p) {
    return typeof p === "number" ? [toc[p][1], toc[p][2]] : p;
  });
  var shardMaps = [], texts = [], foldedTexts = [], foldedTitles = [];
  var loaded = {}, failed = {}, waiting = {};
  var PAGE_SIZE = 50;

  var CAPITALS = /[A-Z\uff21-\uff3a\u00c0-\u00d6\u00d8-\u00de\u0391-\u03a1\u03a3-\u03a9\u0401\u0410-\u042f]/g;
  var BLANKS = /[ \t\r\n\f\u3000\u00a0]+/g;
  // Latin, full-width Latin, Greek and Cyrillic capitals lowered, one unit
  // for one unit, so positions in the folded text are positions in the text.
  function fold(s) {
    return s.replace(CAPITALS, function (c) {
      return c === "\u0401" ? "\u0451" : String.fromCharCode(c.charCodeAt(0) + 32);
    });
  }

  window.SHEAF_SEARCH_INDEX = function (k, map) { shardMaps[k] = map; };
  window.SHEAF_SEARCH_TEXT = function (n, list) {
    var first = manifest.text[n];
    for (var i = 0; i < list.length; i++) texts[first + i] = list[i];
  };

  function load(src, done) {
    if (loaded[src] || failed[src]) { done(); return; }
    if (waiting[src]) { waiting[src].push(done); return; }
    waiting[src] = [done];
    var script = document.createElement("script");
    script.src = src;
    script.charset = "utf-8";
    function finish(ok) {
      if (ok) loaded[src] = true; else failed[src] = true;
      var list = waiting[src];
      delete waiting[src];
      list.forEach(function (f) { f(); });
    }
    script.onload = function () { finish(true); };
    script.onerror = function () { finish(false); };
    document.head.appendChild(script);
  }
  function loadAll(srcs, done) {
    var left = srcs.length;
    if (!left) { done(); return; }
    srcs.forEach(function (src) { load(src, function () { if (--left === 0) done(); }); });
  }
  function anyFailed(srcs) { return srcs.some(function (src) { return failed[src]; }); }

  // The terms of a query: phrases in double quotes whole, the rest split at
  // blanks; folded, blanks inside a phrase made one, each term once.
  function terms(query) {
    var out = [], parts = query.split(/["\u201c\u201d\uff02]/);
    parts.forEach(function (part, i) {
      var list = i % 2 ? [part.replace(BLANKS, " ").trim()] : part.split(BLANKS);
      list.forEach(function (t) {
        t = fold(t);
        if (t && out.indexOf(t) < 0) out.push(t);
      });
    });
    return out;
  }
  function pieces(term) {
    var out = [];
    term.split(" ").forEach(function (word) {
      if (word.length === 1) out.push(word);
      for (var i = 0; i + 1 < word.length; i++) out.push(word.substr(i, 2));
    });
    return out;
  }
  function shardOf(piece) {
    if (manifest.index <= 1) return 0;
    var second = piece.length > 1 ? piece.charCodeAt(1) : 0;
    return (piece.charCodeAt(0) * 65599 + second) % manifest.index;
  }
  var DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_", DIGIT = [];
  for (var k = 0; k < 128; k++) DIGIT[k] = DIGITS.indexOf(String.fromCharCode(k));
  // The pages holding a piece, ascending, and how often each holds it.
  function postings(piece) {
    var map = shardMaps[shardOf(piece)] || {};
    var code = Object.prototype.hasOwnProperty.call(map, piece) ? map[piece] : "";
    var pages = [], counts = [], value = 0, page = 0, isCount = false;
    for (var i = 0; i < code.length; i++) {
      var d = DIGIT[code.charCodeAt(i)];
      if (d >= 32) { value = value * 32 + (d - 32); continue; }
      value = value * 32 + d;
      if (isCount) counts.push(value + 1); else { page += value; pages.push(page); }
      isCount = !isCount;
      value = 0;
    }
    return { pages: pages, counts: counts };
  }
  function intersect(a, b) {
    var out = [], i = 0, j = 0;
    while (i < a.length && j < b.length) {
      if (a[i] === b[j]) { out.push(a[i]); i++; j++; } else if (a[i] < b[j]) i++; else j++;
    }
    return out;
  }
  function textShardOf(page) {
    var lo = 0, hi = manifest.text.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (manifest.text[mid] <= page) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function foldedText(p) {
    if (foldedTexts[p] === undefined) foldedTexts[p] = fold(texts[p] || "");
    return foldedTexts[p];
  }
  function foldedTitle(p) {
    if (foldedTitles[p] === undefined) foldedTitles[p] = fold(pages[p][0].replace(BLANKS, " "));
    return foldedTitles[p];
  }
  function count(text, term) {
    var n = 0;
    for (var at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length)) n++;
    return n;
  }

  function textShards(list) {
    var srcs = [], seen = {};
    list.forEach(function (p) {
      var n = textShardOf(p);
      if (!seen[n]) { seen[n] = true; srcs.push("search/text-" + n + ".js"); }
    });
    return srcs;
  }

  // 1. the index shards of the pieces, 2. the candidates: the pages holding
  // every piece, 3. for a term longer than its one piece, the text shards of
  // the candidates, 4. each candidate confirmed and counted (a term of one
  // piece is counted by the index), 5. ranked: title hits first, then by how
  // often the terms occur, then in contents order.
  // done({ terms, pages, ms, error }) is called once, perhaps synchronously;
  // ms is the time spent searching, without the loading.
  function search(query, done) {
    var list = terms(query);
    if (!list.length) { done({ terms: list, pages: [], ms: 0 }); return; }
    var all = [];
    list.forEach(function (t) { all = all.concat(pieces(t)); });
    var indexSrcs = [];
    all.forEach(function (piece) {
      var src = "search/index-" + shardOf(piece) + ".js";
      if (indexSrcs.indexOf(src) < 0) indexSrcs.push(src);
    });
    loadAll(indexSrcs, function () {
      if (anyFailed(indexSrcs)) { done({ terms: list, pages: [], ms: 0, error: true }); return; }
      var t0 = performance.now(), candidates = null, byIndex = Object.create(null);
      for (var i = 0; i < all.length && (candidates === null || candidates.length); i++) {
        var found = postings(all[i]);
        if (list.indexOf(all[i]) >= 0) byIndex[all[i]] = found;
        candidates = candidates === null ? found.pages : intersect(candidates, found.pages);
      }
      candidates = candidates || [];
      var toConfirm = list.filter(function (t) { return !byIndex[t]; });
      var textSrcs = toConfirm.length ? textShards(candidates) : [];
      var ms = performance.now() - t0;
      loadAll(textSrcs, function () {
        if (anyFailed(textSrcs)) { done({ terms: list, pages: [], ms: 0, error: true }); return; }
        var t1 = performance.now(), hits = [], at = Object.create(null);
        candidates.forEach(function (p) {
          var title = foldedTitle(p), text = toConfirm.length ? foldedText(p) : "", inTitle = 0, total = 0;
          for (var i = 0; i < list.length; i++) {
            var t = list[i], n, entry = byIndex[t];
            if (entry) {
              // Candidates ascend, and every one is in this list.
              var j = at[t] || 0;
              while (entry.pages[j] < p) j++;
              at[t] = j;
              n = entry.counts[j];
            } else {
              n = count(text, t) + count(title, t);
              if (!n) return;
            }
            if (title.indexOf(t) >= 0) inTitle++;
            total += n;
          }
          hits.push({ page: p, inTitle: inTitle, count: total });
        });
        hits.sort(function (a, b) { return b.inTitle - a.inTitle || b.count - a.count || a.page - b.page; });
        ms += performance.now() - t1;
        done({ terms: list, pages: hits.map(function (h) { return h.page; }), ms: ms });
      });
    });
  }

  // text into container, every occurrence of a term marked.
  function appendMarked(container, text, terms) {
    var folded = fold(text), at = 0;
    while (at < text.length) {
      var best = -1, len = 0;
      terms.forEach(function (t) {
        var i = folded.indexOf(t, at);
        if (i >= 0 && (best < 0 || i < best || (i === best && t.length > len))) { best = i; len = t.length; }
      });
      if (best < 0) break;
      if (best > at) container.appendChild(document.createTextNode(text.substring(at, best)));
      var mark = document.createElement("mark");
      mark.textContent = text.substr(best, len);
      container.appendChild(mark);
      at = best + len;
    }
    if (at < text.length) container.appendChild(document.createTextNode(text.substring(at)));
  }
  // A short piece of the page's text around the first term found in it.
  function excerpt(p, terms) {
    var text = texts[p] || "", folded = foldedText(p), first = -1;
    terms.forEach(function (t) {
      var i = folded.indexOf(t);
      if (i >= 0 && (first < 0 || i < first)) first = i;
    });
    var start = Math.max(0, first - 30), end = Math.min(text.length, Math.max(first, 0) + 90);
    var span = document.createElement("span");
    span.className = "excerpt";
    appendMarked(span, (start > 0 ? "…" : "") + text.substring(start, end) + (end < text.length ? "…" : ""), terms);
    return span;
  }

  var current = { query: null, terms: [], pages: [], started: 0 }, sequence = 0;
  // The results up to `shown`, each with its excerpt: the texts of those
  // pages are loaded first.
  function render(box, result, shown, mine) {
    var list = box.querySelector("ol") || box.appendChild(document.createElement("ol"));
    var from = list.children.length, upto = Math.min(shown, result.pages.length);
    var srcs = textShards(result.pages.slice(from, upto));
    loadAll(srcs, function () {
      if (mine !== sequence) return;
      var more = box.querySelector(".more");
      if (more) more.remove();
      for (var i = from; i < upto; i++) {
        var p = result.pages[i], li = document.createElement("li"), a = document.createElement("a");
        a.href = "#" + pages[p][1];
        a.setAttribute("data-topic", pages[p][1]);
        a.className = "result";
        appendMarked(a, pages[p][0], result.terms);
        li.appendChild(a);
        li.appendChild(excerpt(p, result.terms));
        list.appendChild(li);
      }
      if (upto < result.pages.length) {
        more = document.createElement("button");
        more.type = "button";
        more.className = "more";
        more.textContent = "さらに表示";
        more.addEventListener("click", function () { render(box, result, upto + PAGE_SIZE, mine); });
        box.appendChild(more);
      }
      if (!from) box.setAttribute("data-shown-ms", (performance.now() - current.started).toFixed(1));
      box.setAttribute("data-done", "1");
    });
  }
  // Shows the pages found for query in #results; "N 件" in #result-count.
  function show(query) {
    if (query === current.query) return;
    current = { query: query, terms: terms(query), pages: [], started: performance.now() };
    var box = document.getElementById("results"), status = document.getElementById("result-count");
    var mine = ++sequence, t0 = performance.now();
    box.removeAttribute("data-done");
    if (!current.terms.length) { box.textContent = ""; status.textContent = ""; return; }
    status.textContent = "検索しています…";
    search(query, function (result) {
      if (mine !== sequence) return;
      current.pages = result.pages;
      box.textContent = "";
      box.setAttribute("data-ms", result.ms.toFixed(1));
      box.setAttribute("data-load-ms", (performance.now() - t0).toFixed(1));
      box.setAttribute("data-count", String(result.pages.length));
      if (result.error) status.textContent = "検索データを読み込めませんでした";
      else if (!result.pages.length) status.textContent = "見つかりませんでした";
      else status.textContent = result.pages.length + " 件";
      if (result.pages.length) render(box, result, PAGE_SIZE, mine);
      else box.setAttribute("data-done", "1");
    });
  }

  window.SheafSearch = {
    fold: fold,
    terms: terms,
    search: search,
    show: show,
    currentTerms: function () { return current.terms; }
  };
})();
)js";

} // namespace sheaf::publish
