#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build directory and runs them for a
# bounded time each.
#
#   fuzz/run_fuzz.sh                       every target, ORBEX_FUZZ_SECONDS (default 8) each
#   fuzz/run_fuzz.sh TARGET [SECONDS] [LIBFUZZER OPTIONS...]
#   fuzz/run_fuzz.sh all SECONDS [LIBFUZZER OPTIONS...]
#
# TARGET is one of the names in TARGETS below (fuzz/README.md says what each feeds).
# New inputs go to a scratch corpus in the build directory; the seeds (the checked-in
# corpus and the samples) are only read. A finding makes the script fail and leaves the
# input under $BUILD/findings. Without clang, or clang without its libFuzzer runtime, it
# says so and succeeds.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ORBEX_FUZZ_BUILD:-"$ROOT/build/fuzz"}
TARGETS=(devdb pipeline set_data fw_hex fw_rom ini host_args check_tk check_yw check_wx check_legacy)

# Seed directories of each target, besides its own fuzz/corpus/<target>.
seeds_of() {
    case "$1" in
    devdb) echo "$ROOT/data/devices $ROOT/tests/fixtures/devdb $ROOT/fuzz/set_data" ;;
    fw_hex | fw_rom) echo "$ROOT/tests/fixtures/firmware" ;;
    *) echo "" ;;
    esac
}

# Dictionary of each target: the description tokens serve the pipeline as well.
dict_of() {
    case "$1" in
    devdb | pipeline) echo "$ROOT/fuzz/devdb.dict" ;;
    check_*) echo "$ROOT/fuzz/check.dict" ;;
    fw_hex | ini | host_args) echo "$ROOT/fuzz/$1.dict" ;;
    *) echo "" ;;
    esac
}

# Allocation cap of each target in MiB: an allocation above it is a finding. The host's
# largest legitimate image is 2^32 bits (512 MiB).
malloc_limit_of() {
    case "$1" in
    host_args) echo 600 ;;
    *) echo 512 ;;
    esac
}

# Longest input of each target in bytes (libFuzzer's -max_len); empty: libFuzzer's own
# choice from the seeds. The description loader gets inputs of up to 1 MiB, so that lists
# of a hundred thousand values and long tokens are within its reach.
max_len_of() {
    case "$1" in
    devdb) echo 1048576 ;;
    *) echo "" ;;
    esac
}

usage() {
    echo "usage: $0 [TARGET|all] [SECONDS] [libFuzzer options...]; targets: ${TARGETS[*]}" >&2
    exit 2
}

WHICH=${1:-all}
SECONDS_TO_RUN=${2:-${ORBEX_FUZZ_SECONDS:-8}}
shift $(($# < 2 ? $# : 2))
case "$SECONDS_TO_RUN" in '' | *[!0-9]*) usage ;; esac
if [ "$WHICH" = all ]; then
    RUN=("${TARGETS[@]}")
else
    case " ${TARGETS[*]} " in *" $WHICH "*) RUN=("$WHICH") ;; *) usage ;; esac
fi

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
    echo "run_fuzz.sh: clang not found; the fuzz run is skipped"
    exit 0
fi
# clang without its libFuzzer runtime cannot build the targets either.
PROBE_DIR=$(mktemp -d)
trap 'rm -rf "$PROBE_DIR"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$PROBE_DIR/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$PROBE_DIR/probe.cpp" -o "$PROBE_DIR/probe" >/dev/null 2>&1; then
    echo "run_fuzz.sh: clang has no libFuzzer runtime; the fuzz run is skipped"
    exit 0
fi

LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
    LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORBEX_FUZZ=ON -DORBEX_TESTS=OFF -DORBEX_SANITIZE=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build "$BUILD" --parallel "${ORBEX_FUZZ_JOBS:-$(nproc)}" --target "${RUN[@]/%/_fuzz}"

failed=()
for target in "${RUN[@]}"; do
    corpus="$BUILD/corpus/$target"
    findings="$BUILD/findings"
    log="$BUILD/logs/$target.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    dirs=("$corpus")
    for dir in "$ROOT/fuzz/corpus/$target" $(seeds_of "$target"); do
        [ -d "$dir" ] && dirs+=("$dir")
    done
    options=(-max_total_time="$SECONDS_TO_RUN" -timeout=25 -rss_limit_mb=2048
             -malloc_limit_mb="$(malloc_limit_of "$target")" -close_fd_mask=3 -print_final_stats=1
             -artifact_prefix="$findings/$target-")
    max_len=$(max_len_of "$target")
    [ -n "$max_len" ] && options+=(-max_len="$max_len")
    dict=$(dict_of "$target")
    [ -n "$dict" ] && options+=(-dict="$dict")
    if "$BUILD/fuzz/${target}_fuzz" "${options[@]}" "$@" "${dirs[@]}" >"$log" 2>&1; then
        echo "run_fuzz.sh: $target: $(sed -n 's/^Done //p' "$log"), no finding"
    else
        echo "run_fuzz.sh: $target: FINDING (input under $findings, log $log):"
        tail -n 40 "$log"
        failed+=("$target")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "run_fuzz.sh: findings in: ${failed[*]}"
    exit 1
fi
