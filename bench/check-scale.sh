#!/bin/sh
# How the project commands grow with the project: each command run as a whole
# process on generated projects of 100,000 and 1,000,000 items (no page
# files), its time (median of ROUNDS) and peak memory (GNU time), the time
# ratio for ten times the items and the peak per item at the larger size.
# Usage: bench/check-scale.sh [BUILD_DIR] [ROUNDS] [COMMAND ...]
#   (commands: check tree list size; default: all four)
set -eu
build=${1:-build}
rounds=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
commands=${*:-check tree list size}
sheaf=$(cd "$build/bin" && pwd)/sheaf
[ -x /usr/bin/time ] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 100000 1000000; do
    "$build/bin/sheaf-genproject" "$work" "p$n" "$n" >/dev/null
done
# median seconds and largest peak (KB) of ROUNDS runs: "SECONDS KB"
measure() {
    i=0
    : > "$work/runs"
    while [ $i -lt "$rounds" ]; do
        /usr/bin/time -f "%e %M" -o "$work/one" "$sheaf" "$@" >/dev/null 2>&1 || true
        cat "$work/one" >> "$work/runs"
        i=$((i + 1))
    done
    t=$(cut -d' ' -f1 "$work/runs" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    m=$(cut -d' ' -f2 "$work/runs" | sort -n | tail -1)
    echo "$t $m"
}
printf '%-8s %10s %10s %8s %16s\n' command "100k s" "1M s" ratio "1M bytes/item"
for c in $commands; do
    set -- $(measure "$c" "$work/p100000.shf3")
    small=$1
    set -- $(measure "$c" "$work/p1000000.shf3")
    printf '%-8s %10s %10s %7.1fx %16d\n' "$c" "$small" "$1" "$(awk "BEGIN { print $1 / ($small > 0 ? $small : 0.01) }")" \
        "$(awk "BEGIN { printf \"%d\", $2 * 1024 / 1000000 }")"
done
