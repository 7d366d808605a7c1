#!/usr/bin/env bash
# Regenerates the references in docs/ that come from the code (flow-requirements.md,
# names.md and parameters.md) with the program tools/devdb_docs.cpp; the test suite fails
# while they differ from it. Uses the test build when one exists (ORBEX_DOCS_BUILD names
# another).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBEX_DOCS_BUILD:-$root/build/test}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORBEX_TESTS=ON
fi
cmake --build "$build" --target orbex_devdb_docs
"$build/tools/orbex_devdb_docs" "$root/docs"
