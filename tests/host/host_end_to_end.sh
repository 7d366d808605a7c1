#!/usr/bin/env bash
# End to end: the sample host on the sample TALVIK device, and on a broken description.
set -euo pipefail
host=$1
samples=$2
golden=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bytes a text dump shows: two per four-digit line, one per two-digit line.
dump_bytes() { cut -f1 "$@" | awk '{ bytes += length($1) / 2 } END { print bytes }'; }

# A run of the samples as they are: it succeeds with nothing on stderr, the description
# check's warnings included.
clean_run() {
  local status=0
  "$host" "$@" 2> "$work/stderr.txt" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/stderr.txt" ]; then
    { echo "orbex_host $*: exit $status, stderr:"; cat "$work/stderr.txt"; } >&2
    exit 1
  fi
}

# The whole run, sector CRAM images included; the top dump matches the reviewed golden.
clean_run --quiet --family "$samples/talvik_family_devdb.ddb" --device "$samples/tk_minichip.ddb" \
  --sector-cram SECTOR_ARRAY --out "$work/out" > "$work/summary.txt"
# The top level lists 13 blocks; its one data block, the firmware, is framed outside the
# library and has no frames.
grep -q '^blocks: 13 (top level), frames: 0 (top-level data blocks), bytes: 136 (top-level blocks, as in blocks.txt), time: ' \
  "$work/summary.txt"
test "$(dump_bytes "$work/out/blocks.txt")" -eq 136
diff -u "$golden/talvik_blocks.txt" "$work/out/blocks.txt"
# Each of the 2 x 1 sectors: the CNOC and CNT header layouts (4 + 8 bytes) and 12 CRAM rows
# less 2 spare rows, 10 frames of two data registers of 96 bits, each behind both headers:
# 2 x (4 + 8 + 12) = 48 bytes a frame, 12 + 10 x 48 = 492 bytes a sector.
grep -q '^sectors: 2 (dumped in sectors/), frames: 20 (their data blocks), bytes: 984 (their blocks)$' \
  "$work/summary.txt"
test "$(dump_bytes "$work"/out/sectors/*.txt)" -eq 984
for sector in X0Y0 X1Y0; do
  test "$(grep -c '// CRAM - Index' "$work/out/sectors/SECTOR_ARRAY$sector.txt")" -eq 10
  test -s "$work/out/expected/SECTOR_ARRAY$sector/CRAM.img"
done
test "$(ls "$work/out/sectors")" = "$(printf 'SECTOR_ARRAYX0Y0.txt\nSECTOR_ARRAYX1Y0.txt')"

# The two sectors' CRAM group (one sector per DC thread) and the bitstream made of it:
# a hash block, the descriptor padded to a 4096-byte block, then one page per thread.
grep -q '^group SECTOR_ARRAY: sectors: 2 (with a CRAM block), descriptor: 480 bytes, data: 8192 bytes (2 pages of 4096), threads: [0-9]* + [0-9]* bytes (compressed, DC threads 0 and 1)$' \
  "$work/summary.txt"
grep -q '^bitstream: fields: 4 (4096-byte blocks), hash blocks: 1 (of the fields), bytes: 16384 (bitstream.bin)$' \
  "$work/summary.txt"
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
clean_run --quiet --family "$samples/talvik_family_devdb.ddb" --device "$samples/tk_minichip.ddb" \
  --option JTAG_ID=0x12345678 --out "$work/option" > /dev/null
grep -q '^5678	// OPTION_BITS' "$work/option/blocks.txt"
# Without sector images there are no sector dumps, no group and no bitstream.
test ! -e "$work/option/bitstream.bin"
test ! -e "$work/option/sectors"
if diff -q "$golden/talvik_blocks.txt" "$work/option/blocks.txt" > /dev/null; then
  echo "option write left the dump unchanged"; exit 1
fi

# An expected-data image: one line per CRAM row, spare rows included, of '0' and '1'
# from the row's highest bit down to bit 0, after the sector's bit swaps. A sector
# description alone (without a top device it takes advanced S4, so it is given the
# advanced-S4 tables), with row 0 bit 0, row 1 bit 191 and row 2 bit 1 set; the swap
# table's first entry (kind 0 at bit 0) moves bit 1 to bit 2 and on to bit 4.
alone=$work/alone
mkdir "$alone"
cp "$samples/talvik_sector_family_devdb.ddb" "$alone/"
bash "$(dirname "$0")/sample_sector_advanced_s4.sh" "$samples" > "$alone/tk_sector_f1.ddb"
image=$work/image.bin
head -c 288 /dev/zero > "$image"
printf '\001' | dd of="$image" bs=1 seek=0 conv=notrunc status=none
printf '\200' | dd of="$image" bs=1 seek=47 conv=notrunc status=none
printf '\002' | dd of="$image" bs=1 seek=48 conv=notrunc status=none
"$host" --quiet --family "$alone/talvik_sector_family_devdb.ddb" --device "$alone/tk_sector_f1.ddb" \
  --data CRAM="$image" --out "$work/sector" > /dev/null
zeros() { printf '%*s' "$1" '' | tr ' ' 0; }
{
  echo "$(zeros 191)1"
  echo "1$(zeros 191)"
  echo "$(zeros 187)1$(zeros 4)"
  for _ in $(seq 9); do zeros 192; echo; done
} | diff - "$work/sector/expected/CRAM.img"

# The sector family's CNOC_HDR_LEN a bit narrower than the top's: the header writers fix a
# field's width on first use, and the sectors' headers come first, so the run builds the
# sample's frames. The check warns of the difference and the run goes on to the sample's
# bitstream.
narrowed=$work/narrowed
mkdir "$narrowed"
cp "$samples"/*.ddb "$narrowed"/
sed -i 's/option { type: "CNOC_HDR_LEN" bit_index: 20 bit_count: 10 }/option { type: "CNOC_HDR_LEN" bit_index: 20 bit_count: 9 }/' \
  "$narrowed/talvik_sector_family_devdb.ddb"
grep -q '"CNOC_HDR_LEN" bit_index: 20 bit_count: 9 }' "$narrowed/talvik_sector_family_devdb.ddb"
"$host" --quiet --family "$narrowed/talvik_family_devdb.ddb" --device "$narrowed/tk_minichip.ddb" \
  --sector-cram SECTOR_ARRAY --out "$work/narrowed_out" > /dev/null 2> "$work/narrowed_error.txt"
grep -q '^warning: .*talvik_sector_family_devdb.ddb:[0-9]*: option CNOC_HDR_LEN of settings block CNOC_HEADER is 9 bits wide, 10 bits in .*talvik_family_devdb.ddb' \
  "$work/narrowed_error.txt"
cmp "$work/out/bitstream.bin" "$work/narrowed_out/bitstream.bin"
sha256sum "$work/narrowed_out/bitstream.bin" | grep -q '^9a48ca00[0-9a-f]*f247fb9 '

# A broken description: non-zero exit; the description check, run before loading,
# passes on the loader's reason with the file and line.
printf 'info {\n  family: "TALVIK"\n  config_width: 12\n}\n' > "$work/broken.ddb"
if "$host" --quiet --family "$work/broken.ddb" --device "$samples/tk_minichip.ddb" --out "$work/bad" \
     2> "$work/error.txt"; then
  echo "broken description accepted"; exit 1
fi
grep -q "broken.ddb: family description does not load: .*broken.ddb:3: configuration width 12 bits" "$work/error.txt"
echo "host end to end: ok"
