#!/usr/bin/env bash
# The web help of an 8,000-page manual in headless Chromium: the size of its
# search index beside the text it indexes, and the time a query takes in the
# page (measured by the page's script around the search itself, data-ms).
# usage: bench/webhelp-chromium.sh [BUILD_DIR]
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SHEAF3_HOME="$work/settings"
"$build/bin/sheaf-genproject" "$work" manual 8000 --pages >/dev/null
(cd "$work" && "$build/bin/sheaf" html --yes manual.shf3 >/dev/null && "$build/bin/sheaf" web manual.shf3 >/dev/null)
index=$(stat -c %s "$work/web/search-index.js")
# The text indexed: every page's text as the index sees it (tags stripped), UTF-8.
text=$(cd "$work/web/html" && cat P*.htm | iconv -f SHIFT_JIS -t UTF-8 -c | sed -e 's/<[^>]*>//g' | tr -s ' \t\r\n' ' ' | wc -c)
echo "search index: $index bytes; page text: $text bytes"
encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$1"; }
for q in 見出し "見出し 項目" 存在しない語 Sheaf; do
  for run in 1 2 3; do
    timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" \
      --dump-dom "file://$work/web/index.html?q=$(encode "$q")" 2>/dev/null |
      grep -o 'data-ms="[^"]*" data-count="[^"]*"' | sed "s/^/query '$q' run $run: /"
  done
done
