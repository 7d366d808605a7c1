#!/usr/bin/env bash
# End to end: the sample host on the sample TALVIK device, and on a broken description.
set -euo pipefail
host=$1
samples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$host" --quiet --family "$samples/talvik_family_devdb.ddb" --device "$samples/tk_minichip.ddb" \
  --option JTAG_ID=0x12345678 --out "$work/out" > "$work/summary.txt"
grep -q '^blocks: 5, frames: [0-9]*, bytes: 32, ' "$work/summary.txt"
test -s "$work/out/blocks.txt"
test -d "$work/out/expected"
# The dump holds every word of the bitstream: 16-bit lines, one per two bytes.
lines=$(grep -c . "$work/out/blocks.txt")
test "$lines" -eq 16
# The option written after processing is in the dump (low half first).
grep -q '^5678' "$work/out/blocks.txt"

# A broken description: non-zero exit, and the loader names the file and line.
printf 'info {\n  family: "TALVIK"\n  config_width: 12\n}\n' > "$work/broken.ddb"
if "$host" --quiet --family "$work/broken.ddb" --device "$samples/tk_minichip.ddb" --out "$work/bad" \
     2> "$work/error.txt"; then
  echo "broken description accepted"; exit 1
fi
grep -q "broken.ddb:3:" "$work/error.txt"
grep -q "Invalid family pcf file" "$work/error.txt"
echo "host end to end: ok"
