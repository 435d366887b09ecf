#!/usr/bin/env bash
# Integrity sweep of whole commands: kills `sheaf renumber` with SIGKILL at a
# random moment on a project of ITEMS items, ROUNDS times; after each kill the
# next command that opens the project (`sheaf list`) must find every item's
# page, and a rerun must complete. Then runs two `sheaf replace` at once and
# counts the edits that were reported done but are not in the pages.
#   ITEMS=3000 ROUNDS=40 tools/kill-sweep.sh [BUILD_DIR]
set -uo pipefail
build=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build"}
items=${ITEMS:-3000}
rounds=${ROUNDS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sheaf="$build/bin/sheaf"
project=$("$build/bin/sheaf-genproject" "$work" K "$items" --pages 300)

# How long an undisturbed run takes bounds the moment of the kill.
start=$(date +%s%N)
"$sheaf" renumber "$project" --prefix Q >/dev/null
full_ms=$(( ($(date +%s%N) - start) / 1000000 ))

missing_after=0
killed=0
rerun_failures=0
prefixes=(R Q)
for ((round = 0; round < rounds; ++round)); do
    prefix=${prefixes[round % 2]}
    "$sheaf" renumber "$project" --prefix "$prefix" >/dev/null 2>&1 &
    pid=$!
    sleep "$(awk -v ms="$full_ms" -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.3f", rand() * ms / 1000 }')"
    kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
    wait "$pid" 2>/dev/null
    # The next command to open the project finishes or undoes the change.
    "$sheaf" list "$project" >"$work/list" 2>"$work/list.err"
    missing=$(awk -F'\t' '{ print $10 "/" $9 }' "$work/list" | while IFS= read -r f; do [ -f "$f" ] || echo x; done | wc -l)
    missing_after=$((missing_after + missing))
    "$sheaf" renumber "$project" --prefix "${prefixes[(round + 1) % 2]}" >/dev/null 2>"$work/rerun.err" ||
        { rerun_failures=$((rerun_failures + 1)); cat "$work/rerun.err" >&2; }
done
echo "renumber of $items items killed in $killed of $rounds rounds (a full run takes ${full_ms} ms)"
echo "items pointing at missing files after the next open: $missing_after"
echo "reruns that failed: $rerun_failures"

# Two writers at once.
folder=$(dirname "$project")/K
for f in "$folder"/*.txt; do printf 'aaa bbb\r\n' >"$f"; done
pages=$(ls "$folder"/*.txt | wc -l)
("$sheaf" replace "$project" aaa AAA >/dev/null 2>&1; echo $? >"$work/a.rc") &
("$sheaf" replace "$project" bbb BBB >/dev/null 2>&1; echo $? >"$work/b.rc") &
wait
lost=0
for f in "$folder"/*.txt; do
    t=$(cat "$f")
    [ "$(cat "$work/a.rc")" = 0 ] && [[ $t != *AAA* ]] && lost=$((lost + 1))
    [ "$(cat "$work/b.rc")" = 0 ] && [[ $t != *BBB* ]] && lost=$((lost + 1))
done
echo "two replaces at once on $pages pages: exit $(cat "$work/a.rc") and $(cat "$work/b.rc"), edits lost: $lost"
