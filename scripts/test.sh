#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (errors halt) and runs the whole test suite, then the
# sector-group suites under ThreadSanitizer.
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

# Asked for workers, the sector groups deflate their DC threads' streams on worker
# threads (by default they start none): their suites, whose worker tests ask for 2 and 3,
# run again under ThreadSanitizer, in a build of the library and those suites alone.
tsan_build=${ORBEX_TSAN_BUILD:-$root/build/tsan}
cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORBEX_TSAN=ON -DORBEX_TESTS=ON
cmake --build "$tsan_build" --target orbex_tests --parallel "$(nproc)"
# Where the kernel randomises mappings more widely than the sanitizer's memory layout
# allows, it runs without address-space randomisation when the system lets it.
fixed_layout=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_layout=(setarch "$(uname -m)" -R); fi
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
(cd "$tsan_build" && "${fixed_layout[@]}" ctest --output-on-failure)

# A bounded run of every fuzz target (8 s each by default), when clang can build them.
bash "$root/fuzz/run_fuzz.sh"
