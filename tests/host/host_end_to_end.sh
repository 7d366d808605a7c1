#!/usr/bin/env bash
# End to end: the sample host on the sample TALVIK device, and on a broken description.
set -euo pipefail
host=$1
samples=$2
golden=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The whole run, sector CRAM images included; the top dump matches the reviewed golden.
"$host" --quiet --family "$samples/talvik_family_devdb.ddb" --device "$samples/tk_minichip.ddb" \
  --sector-cram SECTOR_ARRAY --out "$work/out" > "$work/summary.txt"
grep -q '^blocks: 5, frames: 20, bytes: 32, ' "$work/summary.txt"
diff -u "$golden/talvik_blocks.txt" "$work/out/blocks.txt"
for sector in 0 1; do
  test "$(grep -c '// CRAM - Index' "$work/out/sectors/SECTOR_ARRAY_$sector.txt")" -eq 10
done
test -s "$work/out/expected/SECTOR_ARRAYX0Y0/CRAM.img"
test -s "$work/out/expected/SECTOR_ARRAYX1Y0/CRAM.img"

# An option written after processing is in the dump (low half first), under a new CRC.
"$host" --quiet --family "$samples/talvik_family_devdb.ddb" --device "$samples/tk_minichip.ddb" \
  --option JTAG_ID=0x12345678 --out "$work/option" > /dev/null
grep -q '^5678	// OPTION_BITS' "$work/option/blocks.txt"
! diff -q "$golden/talvik_blocks.txt" "$work/option/blocks.txt" > /dev/null

# A broken description: non-zero exit, and the loader names the file and line.
printf 'info {\n  family: "TALVIK"\n  config_width: 12\n}\n' > "$work/broken.ddb"
if "$host" --quiet --family "$work/broken.ddb" --device "$samples/tk_minichip.ddb" --out "$work/bad" \
     2> "$work/error.txt"; then
  echo "broken description accepted"; exit 1
fi
grep -q "broken.ddb:3:" "$work/error.txt"
grep -q "Invalid family pcf file" "$work/error.txt"
echo "host end to end: ok"
