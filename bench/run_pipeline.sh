#!/usr/bin/env bash
# Runs the benchmarks of the scaled sample grids after a release build with the
# benchmarks on, and prints their figures as Markdown tables for bench/README.md:
#
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBEX_TESTS=OFF -DORBEX_BENCH=ON
#   cmake --build build/release
#   bench/run_pipeline.sh [--build DIR] [--work DIR] [--without-64x]
#
# --build  the release build (default build/release)
# --work   where the devices, the runs' outputs and figures.md go (default build/bench-run)
# --without-64x  leaves out the 64x grid (226 Mbit of CRAM, whose runs take most of the
#          two or so minutes and whose host run writes some 300 MB of dumps)
#
# Steps: bench/make_devices.sh writes the grids; orbex_bench_frames times frame building
# per DR0 bit map; orbex_bench_pipeline runs the library path once per grid, image kind
# and worker count, each in a process of its own; the sample host makes its full run
# (dumps included) on each grid's random images, which are the library path's, so the
# floor measured there serves it too (the script checks that both bitstream.bin files are
# the same). The tables go to standard output and to WORK/figures.md; progress to stderr.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
work=$root/build/bench-run
scales=(1 4 16 64)
command_line="bench/run_pipeline.sh${*:+ $*}"
while [[ $# -gt 0 ]]; do
    case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --work) work=$(realpath -m "$2"); shift 2 ;;
    --without-64x) scales=(1 4 16); shift ;;
    *) echo "usage: $0 [--build DIR] [--work DIR] [--without-64x]" >&2; exit 2 ;;
    esac
done

frames_bench=$build/bench/orbex_bench_frames
pipeline_bench=$build/bench/orbex_bench_pipeline
host=$build/examples/orbex_host/orbex_host
for program in "$frames_bench" "$pipeline_bench" "$host"; do
    if [[ ! -x $program ]]; then
        echo "$0: $program is missing; build a release with -DORBEX_BENCH=ON first" >&2
        exit 1
    fi
done
[[ -x /usr/bin/time ]] || { echo "$0: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

devices=$work/devices
mkdir -p "$work"
rm -rf "$devices" "$work"/path-s* "$work"/host-s* "$work/frames.csv" "$work/path.txt" "$work/figures.md"
step() { echo "[run_pipeline] $*" >&2; }

step "writing the grids (S = ${scales[*]})"
"$root/bench/make_devices.sh" "$devices" "${scales[@]}"

# The value of `key` in a line of name=value figures.
figure() { tr ' ' '\n' <<<"$2" | sed -n "s/^$1=//p"; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
at_most() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "yes" : "no") }'; }

# ---------------------------------------------------------------- frame building
step "frame building"
frame_dirs=()
for s in "${scales[@]}"; do frame_dirs+=("$devices/s$s-down" "$devices/s$s-up"); done
"$frames_bench" --benchmark_out="$work/frames.csv" --benchmark_out_format=csv "${frame_dirs[@]}" >&2

frames_table=$(awk -F, '
    /^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i }; header = 1; next }
    !header { next }
    {
        gsub(/"/, "")
        split($col["name"], part, "/")
        split(part[2], grid, "-")
        if ($col["error_occurred"] == "true") {
            printf "| %s | %s | failed: %s | | | | | |\n", grid[1], grid[2], $col["error_message"]
            next
        }
        printf "| %s | %s | %.2f | %.3f | %.2f | %.4f | %s | %.1f |\n", grid[1], grid[2], $col["frame_bytes"] / 1e6,
               $col["frames_GBps"], $col["memcpy_GBps"], $col["x_memcpy"], ($col["x_memcpy"] >= 0.2 ? "yes" : "no"),
               $col["drop_ms"]
    }' "$work/frames.csv")

# ---------------------------------------------------------------- library path
declare -A path_line
for s in "${scales[@]}"; do
    for kind in random sparse; do
        for workers in 1 2; do
            step "library path: s$s, $kind images, $workers worker(s)"
            path_line[$s-$kind-$workers]=$(ORBEX_DEFLATE_WORKERS=$workers "$pipeline_bench" "$devices/s$s-down" "$kind" \
                "$work/path-s$s-$kind-w$workers")
            echo "${path_line[$s-$kind-$workers]}" >>"$work/path.txt"
        done
    done
done

path_table=""
workers_table=""
for s in "${scales[@]}"; do
    for kind in random sparse; do
        for workers in 1 2; do
            line=${path_line[$s-$kind-$workers]}
            overhead=$(figure overhead "$line")
            goal="-"
            [[ $kind == random && $workers == 1 ]] && goal=$(at_most "$overhead" 0.5)
            path_table+="| s$s | $kind | $workers | $(figure wall "$line") | $(figure load "$line") | $(figure frames "$line") \
| $(figure bitstream "$line") | $(figure cpu "$line") | $(figure floor "$line") | $overhead | $goal \
| $(mb "$(figure peak_rss "$line")") | $(mb $(($(figure images "$line") + $(figure output "$line")))) \
| $(figure rss_ratio "$line") | $(figure floor_check "$line") |"$'\n'
        done
        one=$(figure wall "${path_line[$s-$kind-1]}")
        two=$(figure wall "${path_line[$s-$kind-2]}")
        goal="-"
        [[ $kind == sparse ]] && goal=$(at_most "$(ratio "$two" "$one")" 0.6)
        workers_table+="| s$s | $kind | $one | $two | $(ratio "$two" "$one") | $goal |"$'\n'
    done
done

# ---------------------------------------------------------------- the sample host's full run
host_table=""
for s in "${scales[@]}"; do
    step "sample host: s$s, full run with dumps"
    out=$work/host-s$s
    dev=$devices/s$s-down
    start=$(date +%s.%N)
    env -u ORBEX_DEFLATE_WORKERS /usr/bin/time -v -o "$work/host-s$s.time" "$host" --family "$dev/talvik_family_devdb.ddb" --device "$dev/tk_grid.ddb" \
        --sector-cram SECTOR_ARRAY@1 --out "$out" --quiet >"$work/host-s$s.summary"
    end=$(date +%s.%N)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    rss=$(($(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/host-s$s.time") * 1024))
    output=$(stat -c %s "$out/bitstream.bin")
    dumps=$(du -sb --apparent-size "$out/blocks.txt" "$out/sectors" "$out/expected" | awk '{ n += $1 } END { print n }')
    line=${path_line[$s-random-1]}
    images=$(figure images "$line")
    floor=$(figure floor "$line")
    same=no
    cmp -s "$out/bitstream.bin" "$work/path-s$s-random-w1/bitstream.bin" && same=yes
    overhead=$(awk -v w="$wall" -v f="$floor" 'BEGIN { printf "%.3f", (w - f) / f }')
    rss_ratio=$(ratio "$rss" $((images + output)))
    rss_goal="-"
    [[ $s -ge 16 ]] && rss_goal=$(at_most "$rss_ratio" 1.5)
    host_table+="| s$s | $wall | $floor | $overhead | $(at_most "$overhead" 1.0) | $(mb "$rss") \
| $(mb $((images + output))) | $rss_ratio | $rss_goal | $(mb "$dumps") | $same |"$'\n'
    rm -rf "$out"
done

# ---------------------------------------------------------------- the tables
{
    echo "Figures of one run: \`$command_line\` ($(date -u +%Y-%m-%d), $(nproc) CPUs, load average" \
        "$(cut -d' ' -f1 /proc/loadavg) at the end)."
    echo
    echo "Frame building (CRAM frames of all 8 sectors, random images; rates in 10^9 bytes/s; drop ms: dropping"
    echo "the previous build's frames, before each build and not in its time):"
    echo
    echo "| grid | DR0 map | frame MB | frames GB/s | memcpy GB/s | x memcpy | >= 0.2 | drop ms |"
    echo "|---|---|---|---|---|---|---|---|"
    echo "$frames_table"
    echo
    echo "Library path (seconds; MB = 10^6 bytes; DR0 map down; overhead = (wall - floor) / floor):"
    echo
    echo "| grid | images | workers | wall | load | frames | bitstream | cpu | floor | overhead | <= 0.5 | peak RSS MB | images + output MB | RSS ratio | floor check |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
    echo -n "$path_table"
    echo
    echo "Workers (ORBEX_DEFLATE_WORKERS; wall of the library path in seconds):"
    echo
    if ! grep -qa ORBEX_DEFLATE_WORKERS "$build/liborbex.so"; then
        echo "This build does not read ORBEX_DEFLATE_WORKERS: both columns ran the same code."
        echo
    fi
    echo "| grid | images | 1 worker | 2 workers | 2 / 1 | <= 0.6 |"
    echo "|---|---|---|---|---|---|"
    echo -n "$workers_table"
    echo
    echo "Sample host, full run with dumps (random images as the library path's, workers as the host's default (2);"
    echo "floor from the library path's run; output = bitstream.bin, dumps not counted in images + output):"
    echo
    echo "| grid | wall | floor | overhead | <= 1.0 | peak RSS MB | images + output MB | RSS ratio | <= 1.5 | dumps MB | same bitstream.bin |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
    echo -n "$host_table"
} | tee "$work/figures.md"
