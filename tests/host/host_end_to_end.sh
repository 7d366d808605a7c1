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
grep -q '^blocks: 13, frames: 20, bytes: 136, ' "$work/summary.txt"
diff -u "$golden/talvik_blocks.txt" "$work/out/blocks.txt"
for sector in 0 1; do
  test "$(grep -c '// CRAM - Index' "$work/out/sectors/SECTOR_ARRAY_$sector.txt")" -eq 10
done
test -s "$work/out/expected/SECTOR_ARRAYX0Y0/CRAM.img"
test -s "$work/out/expected/SECTOR_ARRAYX1Y0/CRAM.img"

# The two sectors' CRAM group (one sector per DC thread) and the bitstream made of it:
# a hash block, the descriptor padded to a 4096-byte block, then one page per thread.
grep -q '^group SECTOR_ARRAY: sectors: 2, descriptor: 480 bytes, data: 8192 bytes, threads: [0-9]* + [0-9]* bytes$' \
  "$work/summary.txt"
grep -q '^bitstream: 4 fields, 1 hash blocks, 16384 bytes$' "$work/summary.txt"
bitstream=$work/out/bitstream.bin
test -s "$bitstream"
test "$(stat -c %s "$bitstream")" -eq 16384
test ! -e "$bitstream.partial"
block() { dd if="$bitstream" bs=4096 skip="$1" count=1 status=none; }
bytes_at() { dd if="$bitstream" bs=1 skip="$1" count="$2" status=none | od -An -tx1 -v | tr -d ' \n'; }
# Hash block header: version 1, action size 16 + 3 digests + one route word, 3 digests, 3 routes.
test "$(bytes_at 0 16)" = 01000000740000000300000003000000
# Each digest is the SHA-256 of the block it covers; the route codes are 0, 1, 1.
for k in 1 2 3; do
  test "$(bytes_at $((16 + 32 * (k - 1))) 32)" = "$(block $k | sha256sum | cut -c1-64)"
done
test "$(bytes_at 112 4)" = 14000000
# The descriptor's padding is zero and each thread's page carries data.
block 1 | tail -c $((4096 - 480)) | cmp -s - <(head -c $((4096 - 480)) /dev/zero)
for k in 2 3; do
  if block $k | cmp -s - <(head -c 4096 /dev/zero); then echo "page $k is empty"; exit 1; fi
done

# An option written after processing is in the dump (low half first), under a new CRC.
"$host" --quiet --family "$samples/talvik_family_devdb.ddb" --device "$samples/tk_minichip.ddb" \
  --option JTAG_ID=0x12345678 --out "$work/option" > /dev/null
grep -q '^5678	// OPTION_BITS' "$work/option/blocks.txt"
# Without sector images there is no group and no bitstream.
test ! -e "$work/option/bitstream.bin"
if diff -q "$golden/talvik_blocks.txt" "$work/option/blocks.txt" > /dev/null; then
  echo "option write left the dump unchanged"; exit 1
fi

# A broken description: non-zero exit, and the loader names the file and line.
printf 'info {\n  family: "TALVIK"\n  config_width: 12\n}\n' > "$work/broken.ddb"
if "$host" --quiet --family "$work/broken.ddb" --device "$samples/tk_minichip.ddb" --out "$work/bad" \
     2> "$work/error.txt"; then
  echo "broken description accepted"; exit 1
fi
grep -q "broken.ddb:3:" "$work/error.txt"
grep -q "Invalid family pcf file" "$work/error.txt"
echo "host end to end: ok"
