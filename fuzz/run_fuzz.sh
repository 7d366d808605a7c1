#!/bin/sh
# Builds the description-loader fuzz target with clang in its own build directory and
# runs it for a bounded time (ORBEX_FUZZ_SECONDS, default 20). Without clang it says so
# and succeeds. A finding makes the script fail and leaves the crashing input in the
# build directory.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ORBEX_FUZZ_BUILD:-"$ROOT/build/fuzz"}
SECONDS_TO_RUN=${ORBEX_FUZZ_SECONDS:-20}

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
    echo "run_fuzz.sh: clang not found; the description-loader fuzz run is skipped"
    exit 0
fi

# clang without its libFuzzer runtime cannot build the target either.
PROBE_DIR=$(mktemp -d)
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    > "$PROBE_DIR/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$PROBE_DIR/probe.cpp" -o "$PROBE_DIR/probe" >/dev/null 2>&1; then
    rm -rf "$PROBE_DIR"
    echo "run_fuzz.sh: clang has no libFuzzer runtime; the description-loader fuzz run is skipped"
    exit 0
fi
rm -rf "$PROBE_DIR"

cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORBEX_FUZZ=ON -DORBEX_TESTS=OFF -DORBEX_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target devdb_fuzz

# New inputs go to a scratch corpus; the seeds (checked-in corpus, sample and test
# descriptions) are only read.
CORPUS="$BUILD/devdb_corpus"
mkdir -p "$CORPUS"
cd "$BUILD"
exec "$BUILD/fuzz/devdb_fuzz" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -dict="$ROOT/fuzz/devdb.dict" \
    "$CORPUS" "$ROOT/fuzz/corpus" "$ROOT/data/devices" "$ROOT/tests/fixtures/devdb"
