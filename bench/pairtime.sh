# Sourced by the whole-process comparisons: times two commands in turn
# (A B A B ...), each after its own untimed set-up, and prints the medians and
# the median of the pair-by-pair ratios A/B. Each command runs as a whole
# process, start-up included, the way a user runs it.
#   pair_time NAME ROUNDS SETUP_A CMD_A SETUP_B CMD_B
# SETUP_* and CMD_* are shell command strings ("true" for no set-up).

_now() { date +%s%N; }

_median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pair_time() {
    _name=$1 _rounds=$2 _setup_a=$3 _cmd_a=$4 _setup_b=$5 _cmd_b=$6
    _ta= _tb= _ratios=
    # One round of each, not counted: caches warm, files in place.
    sh -c "$_setup_a" && sh -c "$_cmd_a" >/dev/null 2>&1
    sh -c "$_setup_b" && sh -c "$_cmd_b" >/dev/null 2>&1
    _i=0
    while [ "$_i" -lt "$_rounds" ]; do
        sh -c "$_setup_a"
        _s=$(_now); sh -c "$_cmd_a" >/dev/null 2>&1 || echo "$_name: A failed: $_cmd_a" >&2; _e=$(_now)
        _a=$(( (_e - _s) / 1000 ))
        sh -c "$_setup_b"
        _s=$(_now); sh -c "$_cmd_b" >/dev/null 2>&1 || echo "$_name: B failed: $_cmd_b" >&2; _e=$(_now)
        _b=$(( (_e - _s) / 1000 ))
        _ta="$_ta $_a" _tb="$_tb $_b"
        _ratios="$_ratios $(awk "BEGIN { printf \"%.4f\", $_a / $_b }")"
        _i=$((_i + 1))
    done
    _ma=$(printf '%s\n' $_ta | _median)
    _mb=$(printf '%s\n' $_tb | _median)
    _mr=$(printf '%s\n' $_ratios | _median)
    printf '%-34s %9.1f ms %9.1f ms   %5.2fx  (%s rounds)\n' "$_name" \
        "$(awk "BEGIN { print $_ma / 1000 }")" "$(awk "BEGIN { print $_mb / 1000 }")" "$_mr" "$_rounds"
}

pair_header() {
    printf '%-34s %12s %12s   %6s\n' "median of $1" "command" "floor" "ratio"
}
