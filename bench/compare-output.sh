#!/bin/sh
# The HTML that two builds of the sheaf command write, compared byte for byte:
# on the sample project, the manual and generated fuzz pages (random markup,
# reserved bytes and Shift-JIS characters, with settings that use every
# setting). Keep a copy of the old command before changing the converter:
#   cp build/bin/sheaf /tmp/sheaf-before
#   bench/compare-output.sh /tmp/sheaf-before build/bin/sheaf [BUILD_DIR] [FUZZ_PAGES]
# Prints "identical" or the differences, and exits 0 only when identical.
set -eu
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
old=$(abs "$1")
new=$(abs "$2")
build=$(cd "${3:-build}" && pwd)
fuzzPages=${4:-4000}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src"
cp -r "$root/examples/sample" "$work/src/sample"
cp -r "$root/docs/manual" "$work/src/manual"
for seed in 1 2; do
    mkdir -p "$work/src/fuzz$seed"
    "$build/bin/sheaf-genproject" "$work/src/fuzz$seed" fuzz $((fuzzPages / 2)) --fuzz $seed >/dev/null
done

status=0
for project in "$work"/src/*/*.shf3; do
    rel=${project#"$work/src/"}
    for side in old new; do
        dest="$work/$side/$(dirname "$rel")"
        mkdir -p "$dest"
        cp -r "$(dirname "$project")/." "$dest/"
        mkdir -p "$dest/html"
        rm -f "$dest/html"/*.htm
        cmd=$old
        [ "$side" = new ] && cmd=$new
        # Every page, failing ones listed; the listing is compared too.
        (cd "$dest" && "$cmd" html --yes --keep-going "$(basename "$project")" >"$work/$side.out" 2>&1 || true)
        # The pages' own folder, the paths in messages and a state file are not the output.
        sed "s|$work/$side|W|g" "$work/$side.out" > "$dest/html.log"
        rm -f "$dest/html/.sheaf-html-state"
    done
    converted=$(ls "$work/new/$(dirname "$rel")/html" | wc -l)
    if diff -r "$work/old/$(dirname "$rel")/html" "$work/new/$(dirname "$rel")/html" >"$work/diff" &&
       cmp -s "$work/old/$(dirname "$rel")/html.log" "$work/new/$(dirname "$rel")/html.log"; then
        echo "identical: $rel ($converted HTML files)"
    else
        echo "DIFFERENT: $rel" >&2
        head -20 "$work/diff" >&2
        diff "$work/old/$(dirname "$rel")/html.log" "$work/new/$(dirname "$rel")/html.log" | head -10 >&2 || true
        status=1
    fi
done
exit $status
