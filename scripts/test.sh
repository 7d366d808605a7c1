#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (errors halt) and runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBEX_TEST_BUILD:-$root/build/test}

bash "$root/scripts/install_deps.sh"
bash "$root/scripts/check_layers.sh" "$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORBEX_SANITIZE=ON -DORBEX_TESTS=ON
cmake --build "$build" --parallel "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)")

# A bounded run of every fuzz target (8 s each by default), when clang can build them.
bash "$root/fuzz/run_fuzz.sh"
