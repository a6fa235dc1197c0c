#!/bin/sh
# Instruction counts of the layout engine over the QTextLayout measuring box and of one plain
# QTextLayout pass, each on the same prefix of the benchmark book, under callgrind; prints both and
# their ratio. Only the measured run is counted (start-up, loading and warming the fonts are not).
#
#   bench/callgrind_ratio.sh [path/to/tomelet_bench [prefix characters [more flags of the bench]]]
set -eu
bench=${1:-build/bench/tomelet_bench}
prefix=${2:-300000}
if [ $# -ge 2 ]; then shift 2; else shift $#; fi
extra="$*"  # flags without blanks in them
if [ ! -x "$bench" ]; then
    echo "no benchmark binary at $bench (build the tomelet_bench target first)" >&2
    exit 2
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

count() {
    mode=$1
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} valgrind --tool=callgrind --collect-atstart=no \
        "--toggle-collect=*measured${2}Run*" --callgrind-out-file="$out/$mode.out" \
        "$bench" --prefix="$prefix" "--$mode-only" $extra >"$out/$mode.txt" 2>"$out/$mode.log" || {
        cat "$out/$mode.log" >&2
        exit 1
    }
    # The totals line of the profile: "summary: <instructions>" (older valgrind) or "totals:".
    total=$(sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$out/$mode.out" | tail -n 1)
    if [ -z "$total" ] || [ "$total" -eq 0 ]; then
        echo "no instructions counted for $mode" >&2
        exit 1
    fi
    echo "$total"
}

engine=$(count engine Engine)
pass=$(count pass Pass)
echo "prefix: $prefix characters"
echo "engine over the measuring box: $engine instructions ($(cat "$out/engine.txt"))"
echo "plain QTextLayout pass:        $pass instructions ($(cat "$out/pass.txt"))"
awk -v e="$engine" -v p="$pass" 'BEGIN { printf "ratio engine / pass: %.3f (goal 1.10 or less)\n", e / p }'
