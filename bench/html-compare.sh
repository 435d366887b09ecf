#!/bin/sh
# sheaf html as a user runs it, next to its I/O floor, both whole processes
# timed in turn from warm caches (medians, and the median of the pair ratios):
#   first run   sheaf html into an empty html folder, against reading every
#               page and writing its bytes under the .htm name into an empty
#               folder (single thread, plain read and write);
#   rerun       sheaf html again with no page changed, against reading every
#               page and its .htm.
# The written files are flushed (sync) before each timed run, outside the timing.
# Usage: bench/html-compare.sh [BUILD_DIR] [PAGES] [ROUNDS]
#   PROJECT=path/to/NAME.shf3 bench/html-compare.sh ... takes that project (its
#   pages in the folder NAME beside it) instead of generating PAGES pages.
set -eu
build=${1:-build}
pages=${2:-10000}
rounds=${3:-7}
sheaf=$(cd "$build/bin" && pwd)/sheaf
iofloor=$(cd "$build/bin" && pwd)/sheaf-iofloor
. "$(dirname "$0")/pairtime.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${PROJECT:-}" ]; then
    project=$PROJECT
else
    project=$("$build/bin/sheaf-genproject" "$work" big "$pages" --pages)
fi
dir=$(dirname "$project")
name=$(basename "$project" .shf3)
html="$dir/html"
floor="$work/floor"
mkdir -p "$floor"
count=$(ls "$dir/$name" | wc -l)
bytes=$(cat "$dir/$name"/* | wc -c)
echo "$count pages, $bytes bytes, $rounds rounds"
pair_header "$rounds"
pair_time "first run (empty html folder)" "$rounds" \
    "rm -f '$html'/*.htm '$html'/.sheaf-html-state; sync" "exec '$sheaf' html --yes '$project'" \
    "rm -f '$floor'/*; sync" "exec '$iofloor' write '$dir/$name' '$floor'"
"$sheaf" html --yes "$project" >/dev/null 2>&1 || true
sync
pair_time "rerun (no page changed)" "$rounds" \
    "true" "exec '$sheaf' html --yes '$project'" \
    "true" "exec '$iofloor' read '$dir/$name' '$html'"
