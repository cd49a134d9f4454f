#!/usr/bin/env bash
# Times converting a generated 4 MiB Simplified text to Traditional as whole processes: the window's
# command (bench_convert) against OpenCC's own tool, `opencc -c s2tw.json`. Builds nothing.
# Usage: bench/run-convert-bench.sh BUILD_DIR [RUNS]   (a Release build with TUNOVO_BUILD_TESTS=ON)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-9}
bench=$build/bench/bench_convert
if [ ! -x "$bench" ]; then
    echo "$bench is missing: build the target bench_convert in $build first" >&2
    exit 1
fi
if ! command -v opencc >/dev/null; then
    echo "opencc is missing (Debian package opencc)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
"$bench" --generate "$work/text.txt"

names=(opencc tunovo tunovo-load-only)
command_for() {
    case $1 in
    opencc) cmd=(opencc -c s2tw.json -i "$work/text.txt" -o "$work/opencc-out.txt") ;;
    tunovo) cmd=("$bench" "$work/text.txt") ;;
    tunovo-load-only) cmd=("$bench" --load-only "$work/text.txt") ;;
    esac
}

# Wall time from the clock; CPU time (user + system) and peak memory from time(1) where installed.
measure() {
    local start end cpu=0 rss=0 cmd
    command_for "$1"
    start=$(date +%s%N)
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%U %S %M' -o "$work/cpu" "${cmd[@]}" >/dev/null 2>&1
        cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cpu")
        rss=$(awk '{ printf "%d", $3 / 1024 }' "$work/cpu")
    else
        "${cmd[@]}" >/dev/null 2>&1
    fi
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $cpu $rss" >>"$work/$1.times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for name in "${names[@]}"; do
    command_for "$name"
    "${cmd[@]}" >/dev/null 2>&1 # warms the page cache and the font cache
done
# Interleaved, so a busy moment on the machine falls on all commands alike.
for ((i = 0; i < runs; i++)); do
    for name in "${names[@]}"; do
        measure "$name"
    done
done

echo
echo "$runs runs each, medians on $(nproc) cores, $(date -u +%F)"
printf '%-18s %10s %10s %12s\n' command "wall ms" "cpu ms" "max RSS MiB"
declare -A wall cpu rss
for name in "${names[@]}"; do
    wall[$name]=$(cut -d' ' -f1 "$work/$name.times" | median)
    cpu[$name]=$(cut -d' ' -f2 "$work/$name.times" | median)
    rss[$name]=$(cut -d' ' -f3 "$work/$name.times" | median)
    printf '%-18s %10s %10s %12s\n' "$name" "${wall[$name]}" "${cpu[$name]}" "${rss[$name]}"
done
awk -v t="${wall[tunovo]}" -v o="${wall[opencc]}" -v l="${wall[tunovo-load-only]}" \
    -v tc="${cpu[tunovo]}" -v oc="${cpu[opencc]}" 'BEGIN {
    printf "ratio tunovo / opencc: %.2f wall, %.2f cpu (goal: at most 0.7)\n", t / o,
        (oc > 0 ? tc / oc : 0)
    printf "conversion alone (tunovo - tunovo-load-only): %d ms wall, %.2f of opencc\n", t - l,
        (t - l) / o
}'

if command -v hyperfine >/dev/null; then
    echo
    hyperfine --warmup 1 --runs "$runs" --style basic \
        "opencc -c s2tw.json -i $work/text.txt -o $work/opencc-out.txt" \
        "$bench $work/text.txt" "$bench --load-only $work/text.txt" 2>&1 |
        grep -v -e XDG_RUNTIME_DIR -e propagateSizeHints
fi

echo
echo "Where the window's time goes (one run; it converts twice to take the parts apart):"
"$bench" --phases "$work/text.txt" 2>&1 | grep -v -e XDG_RUNTIME_DIR -e propagateSizeHints
