#!/usr/bin/env bash
# The main job: installs what is missing, builds a release build and runs the
# sample host on the bundled sample devices, leaving the outputs in out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBEX_RELEASE_BUILD:-$root/build/release}
out=${ORBEX_OUT:-$root/out}

bash "$root/scripts/install_deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBEX_TESTS=OFF
# CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs the build may run.
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
mkdir -p "$out"
"$build/examples/orbex_host/orbex_host" \
  --family "$root/data/devices/talvik_family_devdb.ddb" \
  --device "$root/data/devices/tk_minichip.ddb" \
  --sector-cram SECTOR_ARRAY \
  --out "$out/talvik"
echo "Outputs in $out/talvik"
