#include "publish/webassets.h"

namespace sheaf::publish {

const char* const kWebCss = R"css(html, body { margin: 0; height: 100%; font-family: sans-serif; }
body { display: flex; }
#side { width: 300px; min-width: 200px; display: flex; flex-direction: column; border-right: 1px solid #bbb; }
#tabs { display: flex; }
#tabs button { flex: 1; padding: 6px; border: 0; border-bottom: 1px solid #bbb; background: #eee; cursor: pointer; }
#tabs button.active { background: #fff; border-bottom-color: #fff; font-weight: bold; }
.pane { flex: 1; overflow: auto; padding: 6px; display: none; }
.pane.active { display: block; }
#contents ul, #keyword-list, #keyword-list ul { list-style: none; margin: 0; padding-left: 14px; }
#contents > ul, #keyword-list { padding-left: 0; }
#side a { color: #000; text-decoration: none; display: block; padding: 2px 4px; }
#side a:hover { background: #e8f0ff; }
#side a.current { background: #3668c8; color: #fff; }
#search-form, #keyword-filter { display: flex; margin-bottom: 6px; }
#search-box, #keyword-filter { flex: 1; padding: 4px; }
#results .none { color: #666; }
#topic { flex: 1; border: 0; height: 100%; }
)css";

const char* const kWebScript = R"js((function () {
  "use strict";
  var toc = window.SHEAF_TOC || [], keywords = window.SHEAF_KEYWORDS || [];
  var pages = window.SHEAF_PAGES || [], index = window.SHEAF_INDEX || {};
  var frame = document.getElementById("topic");
  var shown = "";

  // Latin letters lowered as the tool set's search folds them.
  function fold(s) {
    var out = "";
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if ((c >= 0x41 && c <= 0x5a) || (c >= 0xff21 && c <= 0xff3a) || (c >= 0xc0 && c <= 0xde && c !== 0xd7) ||
          (c >= 0x391 && c <= 0x3a9 && c !== 0x3a2) || (c >= 0x410 && c <= 0x42f)) c += 32;
      else if (c === 0x401) c = 0x451;
      out += String.fromCharCode(c);
    }
    return out;
  }
  function isSeparator(c) {
    if (c === 0x20 || c === 0x09 || c === 0x0a || c === 0x0d || c === 0x0c || c === 0x3000 || c === 0xa0) return true;
    if (c < 0x80) return !((c >= 0x30 && c <= 0x39) || (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a) || c === 0x5f);
    return (c >= 0x3000 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) || c === 0x30fb ||
      (c >= 0xff01 && c <= 0xff0f && c !== 0xff0d) || (c >= 0xff1a && c <= 0xff20) || c === 0x2026;
  }
  // Runs of characters between separators.
  function segments(text) {
    var out = [], cur = "";
    for (var i = 0; i < text.length; i++) {
      if (isSeparator(text.charCodeAt(i))) { if (cur) out.push(cur); cur = ""; }
      else cur += text.charAt(i);
    }
    if (cur) out.push(cur);
    return out;
  }
  var DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
  var decoded = {};
  function postings(gram) {
    if (decoded.hasOwnProperty(gram)) return decoded[gram];
    var code = index.hasOwnProperty(gram) ? index[gram] : "", list = [], value = 0, page = 0;
    for (var i = 0; i < code.length; i++) {
      var d = DIGITS.indexOf(code.charAt(i));
      if (d >= 32) value = value * 32 + (d - 32);
      else { page += value * 32 + d; list.push(page); value = 0; }
    }
    return (decoded[gram] = list);
  }
  function intersect(a, b) {
    var out = [], i = 0, j = 0;
    while (i < a.length && j < b.length) {
      if (a[i] === b[j]) { out.push(a[i]); i++; j++; } else if (a[i] < b[j]) i++; else j++;
    }
    return out;
  }
  function union(lists) {
    var seen = {}, out = [];
    lists.forEach(function (l) { l.forEach(function (p) { if (!seen[p]) { seen[p] = 1; out.push(p); } }); });
    return out.sort(function (a, b) { return a - b; });
  }
  var keysByChar = null;
  // Pages holding one segment of a query word.
  function pagesOf(segment) {
    if (segment.length === 1) {
      if (!keysByChar) {
        keysByChar = {};
        Object.keys(index).forEach(function (k) {
          for (var i = 0; i < k.length; i++) (keysByChar[k.charAt(i)] = keysByChar[k.charAt(i)] || []).push(k);
        });
      }
      return union((keysByChar[segment] || []).map(postings));
    }
    var result = null;
    for (var i = 0; i + 1 < segment.length; i++) {
      var list = postings(segment.substr(i, 2));
      result = result === null ? list : intersect(result, list);
      if (!result.length) break;
    }
    return result || [];
  }
  // Every word required; title hits first, then in contents order.
  function search(query) {
    var words = fold(query).split(/[\s\u3000]+/).filter(function (w) { return w.length > 0; });
    var found = null;
    words.forEach(function (w) {
      segments(w).forEach(function (s) {
        if (found !== null && !found.length) return;
        var list = pagesOf(s);
        found = found === null ? list : intersect(found, list);
      });
    });
    if (!found) return [];
    return found.map(function (p) {
      var title = fold(pages[p][0]), hits = 0;
      words.forEach(function (w) { if (title.indexOf(w) >= 0) hits++; });
      return { page: p, hits: hits };
    }).sort(function (a, b) { return b.hits - a.hits || a.page - b.page; }).map(function (r) { return r.page; });
  }

  function link(name, file) {
    var a = document.createElement("a");
    a.href = "#" + file;
    a.textContent = name;
    a.setAttribute("data-topic", file.split("#")[0]);
    return a;
  }
  function buildTree(container, entries) {
    var root = document.createElement("ul"), stack = [root], last = null;
    entries.forEach(function (e) {
      var depth = e[0];
      while (stack.length - 1 < depth && last) { var ul = document.createElement("ul"); last.appendChild(ul); stack.push(ul); }
      while (stack.length - 1 > depth) stack.pop();
      last = document.createElement("li");
      last.appendChild(link(e[1], e[2]));
      stack[stack.length - 1].appendChild(last);
    });
    container.appendChild(root);
  }
  function showResults(query) {
    var box = document.getElementById("results");
    box.textContent = "";
    var t0 = performance.now();
    var found = query.trim() ? search(query) : [];
    box.setAttribute("data-ms", (performance.now() - t0).toFixed(1));
    box.setAttribute("data-count", String(found.length));
    if (!found.length) {
      var none = document.createElement("p");
      none.className = "none";
      none.textContent = query.trim() ? "見つかりませんでした" : "";
      box.appendChild(none);
      return;
    }
    var list = document.createElement("ol");
    found.forEach(function (p) {
      var li = document.createElement("li");
      li.appendChild(link(pages[p][0], pages[p][1]));
      list.appendChild(li);
    });
    box.appendChild(list);
  }
  function activate(tab) {
    Array.prototype.forEach.call(document.querySelectorAll("#tabs button"), function (b) {
      b.classList.toggle("active", b.getAttribute("data-tab") === tab);
    });
    Array.prototype.forEach.call(document.querySelectorAll(".pane"), function (p) {
      p.classList.toggle("active", p.id === tab + "-pane");
    });
  }
  function mark(file) {
    var page = file.split("#")[0], first = null;
    Array.prototype.forEach.call(document.querySelectorAll("#side a[data-topic]"), function (a) {
      var on = a.getAttribute("data-topic") === page;
      a.classList.toggle("current", on && a.closest("#contents-pane") !== null);
      if (on && !first && a.closest("#contents-pane")) first = a;
    });
    if (first && first.scrollIntoView) first.scrollIntoView({ block: "nearest" });
    var entry = pages.filter(function (p) { return p[1] === page; })[0];
    document.title = (entry ? entry[0] + " - " : "") + (window.SHEAF_TITLE || "");
  }
  function showTopic(file, fromFrame) {
    if (!file) file = pages.length ? pages[0][1] : "";
    if (!file) return;
    mark(file);
    if (!fromFrame && file !== shown) frame.src = "html/" + file;
    shown = file;
  }
  function hashTopic() { return decodeURIComponent(location.hash.replace(/^#/, "")); }

  buildTree(document.getElementById("contents"), toc);
  buildTree(document.getElementById("keyword-list"), keywords);
  Array.prototype.forEach.call(document.querySelectorAll("#tabs button"), function (b) {
    b.addEventListener("click", function () { activate(b.getAttribute("data-tab")); });
  });
  document.getElementById("search-form").addEventListener("submit", function (e) {
    e.preventDefault();
    showResults(document.getElementById("search-box").value);
  });
  document.getElementById("keyword-filter").addEventListener("input", function (e) {
    var wanted = fold(e.target.value.trim());
    var items = document.querySelectorAll("#keyword-list a");
    for (var i = 0; i < items.length; i++) {
      if (fold(items[i].textContent).indexOf(wanted) === 0) { items[i].scrollIntoView({ block: "start" }); break; }
    }
  });
  window.addEventListener("hashchange", function () { showTopic(hashTopic(), false); });
  // A topic page tells which page it is when a link inside it was followed.
  window.addEventListener("message", function (e) {
    if (e.data && typeof e.data.sheafTopic === "string" && e.data.sheafTopic !== shown) {
      shown = e.data.sheafTopic;
      location.replace("#" + e.data.sheafTopic);
      mark(e.data.sheafTopic);
    }
  });

  var query = new URLSearchParams(location.search).get("q");
  if (query !== null) {
    document.getElementById("search-box").value = query;
    activate("search");
    showResults(query);
  } else {
    activate("contents");
  }
  showTopic(hashTopic(), false);
})();
)js";

const char* const kTopicScript = R"js(if (window.parent !== window) {
  window.parent.postMessage({ sheafTopic: decodeURIComponent(location.pathname.split("/").pop()) + location.hash }, "*");
}
)js";

std::string webIndexPage(const std::string& titleUtf8)
{
    std::string title;
    for (char c : titleUtf8) {
        switch (c) {
        case '&': title += "&amp;"; break;
        case '<': title += "&lt;"; break;
        case '>': title += "&gt;"; break;
        case '"': title += "&quot;"; break;
        default: title += c;
        }
    }
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           "</title>\n<link rel=\"stylesheet\" href=\"sheaf-web.css\">\n</head>\n<body>\n"
           "<div id=\"side\">\n<div id=\"tabs\"><button type=\"button\" data-tab=\"contents\">目次</button>"
           "<button type=\"button\" data-tab=\"keywords\">索引</button>"
           "<button type=\"button\" data-tab=\"search\">検索</button></div>\n"
           "<div class=\"pane\" id=\"contents-pane\"><nav id=\"contents\"></nav></div>\n"
           "<div class=\"pane\" id=\"keywords-pane\"><input id=\"keyword-filter\" type=\"search\" placeholder=\"キーワードを入力\">"
           "<nav id=\"keyword-list\"></nav></div>\n"
           "<div class=\"pane\" id=\"search-pane\"><form id=\"search-form\" action=\"index.html\">"
           "<input id=\"search-box\" name=\"q\" type=\"search\" placeholder=\"検索する語\"><button>検索</button></form>"
           "<div id=\"results\"></div></div>\n</div>\n"
           "<iframe id=\"topic\" name=\"topic\" title=\"トピック\"></iframe>\n"
           "<script src=\"toc.js\" charset=\"utf-8\"></script>\n"
           "<script src=\"search-index.js\" charset=\"utf-8\"></script>\n"
           "<script src=\"sheaf-web.js\" charset=\"utf-8\"></script>\n</body>\n</html>\n";
}

} // namespace sheaf::publish
