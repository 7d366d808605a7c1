#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds a tiny consumer against
# it through the CMake package and through pkg-config, linked with liborbex.so and with
# liborbex.a; each must run, building a programming-sequence message with the installed
# classes and, when given the sample descriptions, handing it to the blocks of a loaded
# device that then processes, and running the description check on them. One linked
# with liborbex.a must not need liborbex.so. The install holds no header outside the
# exported folder.
# Usage: install_consumer.sh BUILD_DIR CONSUMER_SOURCE_DIR [EXTRA_CXX_FLAGS [FAMILY_FILE DEVICE_FILE]]
set -euo pipefail
build=$1
consumer=$2
extra_flags=${3:-}
descriptions=()
[ $# -ge 5 ] && descriptions=("$4" "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

libdir=$(dirname "$(find "$prefix" -name 'liborbex.so' -print -quit)")
[ -n "$libdir" ] || { echo "liborbex.so not installed"; exit 1; }
soname=$(objdump -p "$libdir/liborbex.so" | awk '/SONAME/ {print $2}')
[[ $soname =~ ^liborbex\.so\.[0-9]+$ ]] || { echo "unexpected SONAME '$soname'"; exit 1; }
[ -e "$libdir/$soname" ] || { echo "$soname not installed"; exit 1; }
for header in programming_sequence.pb.h programming_sequence.proto orbex_description_check.h; do
  [ -f "$prefix/include/orbex/$header" ] || { echo "include/orbex/$header not installed"; exit 1; }
done
# A host includes the exported folder only: nothing else is installed under include/, and
# nothing of the library's inside (platform/) anywhere.
outside=$(cd "$prefix" && find include -mindepth 1 ! -path include/orbex ! -path 'include/orbex/*'; find . -path '*platform*')
[ -z "$outside" ] || { echo "installed beside the exported folder:"; echo "$outside"; exit 1; }

# Through the CMake package.
cmake -S "$consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer" "${descriptions[@]}"

# Through pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
c++ $extra_flags "$consumer/main.cpp" -o "$work/pc-consumer" $(pkg-config --cflags --libs orbex)
LD_LIBRARY_PATH=$libdir "$work/pc-consumer" "${descriptions[@]}"
# Or with the library's folder linked in, as the README shows: no LD_LIBRARY_PATH.
# shellcheck disable=SC2046,SC2086
c++ $extra_flags "$consumer/main.cpp" -o "$work/pc-rpath-consumer" $(pkg-config --cflags --libs orbex) \
    -Wl,-rpath,"$(pkg-config --variable=libdir orbex)"
env -u LD_LIBRARY_PATH "$work/pc-rpath-consumer" "${descriptions[@]}"

# The static library: the CMake package's static component and the orbex-static module
# bring the libraries liborbex.a calls; orbex's own module lists them as private.
[ -e "$libdir/liborbex.a" ] || { echo "liborbex.a not installed"; exit 1; }
static_libs="-lz -lcrypto -lprotobuf -lfmt -pthread"
static_line=" $(pkg-config --static --libs-only-l --libs-only-other orbex | xargs) "
for lib in -lorbex $static_libs; do
  [[ $static_line == *" $lib "* ]] || { echo "orbex.pc static libraries lack $lib:$static_line"; exit 1; }
done
no_shared_library() {
  if objdump -p "$1" | grep -q 'NEEDED.*liborbex'; then echo "$1 needs liborbex.so"; exit 1; fi
}
cmake -S "$consumer" -B "$work/cmake-static" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DORBEX_CONSUMER_STATIC=ON \
      -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" >/dev/null
cmake --build "$work/cmake-static" >/dev/null
no_shared_library "$work/cmake-static/consumer"
"$work/cmake-static/consumer" "${descriptions[@]}"
# shellcheck disable=SC2046,SC2086
c++ $extra_flags "$consumer/main.cpp" -o "$work/pc-static-consumer" $(pkg-config --cflags --libs orbex-static)
no_shared_library "$work/pc-static-consumer"
"$work/pc-static-consumer" "${descriptions[@]}"
