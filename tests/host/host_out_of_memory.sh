#!/usr/bin/env bash
# The library running out of memory while it processes the blocks: the sample host names
# the step, the block and the descriptions read, as for an internal error, and leaves no
# output directory. A library loaded ahead of the host fails one allocation
# (fail_allocation.cpp): the YW sample's block loop makes one of 16388 bytes, and nothing
# before it does.
set -euo pipefail
host=$1
samples=$2
shim=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The sanitizer's runtime is loaded after the failing allocation's library.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

status=0
ORBEX_TEST_FAIL_NEW_SIZE=16388 LD_PRELOAD=$shim "$host" --quiet \
  --family "$samples/yarrowin_family_devdb.ddb" --device "$samples/yarrowin1.ddb" \
  --generate CRAM=4992 --generate ERAM=400 --out "$work/out" > "$work/output.txt" 2> "$work/error.txt" || status=$?
test "$status" -eq 1 || fail "exit $status: $(cat "$work/error.txt")"
cat > "$work/expected.txt" << LINES
orbex_host: out of memory
orbex_host: while processing blocks, in block CRAM
orbex_host: descriptions read: $samples/yarrowin_family_devdb.ddb, $samples/yarrowin1.ddb
LINES
cmp -s "$work/error.txt" "$work/expected.txt" ||
  fail "$(cat "$work/error.txt")"
test ! -s "$work/output.txt" || fail "wrote to stdout: $(cat "$work/output.txt")"
test ! -e "$work/out" || fail "left an output directory"
echo "host out of memory: ok"
