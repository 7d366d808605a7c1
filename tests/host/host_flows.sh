#!/usr/bin/env bash
# The sample host on the sample device of every CRAM flow, run as the README shows:
# the summary, the SHA-256 of the outputs, and for each flow a few facts about its
# frames that follow from the frame layouts and the sample descriptions.
set -euo pipefail
host=$1
samples=$2
fixtures=$(cd "$(dirname "$0")/../fixtures/host" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*"; exit 1; }
expect() { [[ "$2" == "$3" ]] || fail "$1: expected $3, got $2"; }

# CRC-16 of the check words: reflected polynomial 0xA001 from 0xFFFF, over hex bytes.
crc16() {
  local crc=0xFFFF byte bit
  for byte in "$@"; do
    crc=$(( crc ^ 0x$byte ))
    for bit in 1 2 3 4 5 6 7 8; do crc=$(( crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1 )); done
  done
  printf '%04X' "$crc"
}
# A one-word settings block of zeros with filler 0 has the CRC 0x1B00.
expect "CRC-16 of six zero bytes" "$(crc16 00 00 00 00 00 00)" 1B00

# piece: the bytes of one commented piece of a dump (a frame with its instruction
# frames, or a settings block), from its comment line to the next comment; each line
# is a 16-bit word shown high byte first.
piece=()
load() {  # dump, comment text after "// "
  read -ra piece < <(awk -v tag="// $2" '
    index($0, tag) { on = 1; print_word(); next }
    on && index($0, "//") { exit }
    on { print_word() }
    function print_word() { printf "%s %s ", substr($1, 3, 2), substr($1, 1, 2) }
    END { print "" }' "$1")
  [[ ${#piece[@]} -gt 0 ]] || fail "no \"$2\" in $1"
}
# The little-endian 32-bit word at a byte offset of the piece.
u32() { echo "${piece[$1 + 3]}${piece[$1 + 2]}${piece[$1 + 1]}${piece[$1]}"; }
# The check word at `at`: u16 filler, then the CRC-16 over the bytes from `from` on,
# the filler included.
expect_check_word() {  # what, from, at
  expect "$1 check word" "${piece[$3 + 3]}${piece[$3 + 2]}" "$(crc16 "${piece[@]:$2:$(( $3 + 2 - $2 ))}")"
}
expect_bytes() {  # what, from, count, byte
  local k
  for (( k = $2; k < $2 + $3; ++k )); do expect "$1 byte $k" "${piece[$k]}" "$4"; done
}

# YW flow. CRAM frame: 3 header words (code, 0xFFFFFFFC, DRA word (2 << 14 | 2) << 4),
# DRAS 2 x 2 = 4 core words, a check word over header, core and filler.
check_yarrowin() {
  local dump=$1/blocks.txt
  expect "CRAM frames" "$(grep -c '// CRAM - Index' "$dump")" 52
  load "$dump" "CRAM - Index 1 - "
  expect "CRAM frame 1 size" ${#piece[@]} 32
  expect "CRAM frame 1 header" "$(u32 0) $(u32 4) $(u32 8)" "000000F0 FFFFFFFC 00080020"
  expect_check_word "CRAM frame 1" 0 28
  # ASSERT_ARIN (header and check word) in front of the first frame.
  load "$dump" "CRAM - Index 0 - "
  expect "CRAM frame 0 size" ${#piece[@]} 40
  expect "ASSERT_ARIN and first codes" "$(u32 0) $(u32 8)" "00000011 000000F1"
  expect_check_word "ASSERT_ARIN" 0 4
  expect_check_word "CRAM frame 0" 8 36
  # Behind the last frame: WRITE_LAST_FRAME (header, one 0xFF core word, check word,
  # 1 + 2 + 3 + 4 + 4 x 2 + 2 = 20 padding words of 0xFF), then CONFIG_DONE (header,
  # check word, two zero padding words).
  load "$dump" "CRAM - Index 51 - "
  expect "CRAM frame 51 size" ${#piece[@]} $(( 32 + 12 + 20 * 4 + 8 + 8 ))
  expect "last, WRITE_LAST_FRAME and CONFIG_DONE codes" "$(u32 0) $(u32 32) $(u32 124)" \
    "000000F2 00000013 00000015"
  expect_bytes "WRITE_LAST_FRAME core and padding" 36 4 FF
  expect_bytes "WRITE_LAST_FRAME padding" 44 80 FF
  expect_check_word "WRITE_LAST_FRAME" 32 40
  expect_bytes "CONFIG_DONE padding" 132 8 00
  # ERAM: 5 rows less the spare row; 2 header words (code, 3 core words), check word.
  expect "ERAM frames" "$(grep -c '// ERAM - Index' "$dump")" 4
  local index codes=""
  for index in 0 1 2 3; do load "$dump" "ERAM - Index $index - "; codes+="$(u32 0)/$(u32 4) "; done
  expect "ERAM headers" "$codes" "0002C907/00000003 000368C1/00000003 000368C1/00000003 0003F783/00000003 "
  load "$dump" "ERAM - Index 1 - "
  expect "ERAM frame 1 size" ${#piece[@]} 24
  expect_check_word "ERAM frame 1" 0 20
  # The last ERAM frame closes with 0x18A8B and 20 zero words, then CONFIG_DONE.
  load "$dump" "ERAM - Index 3 - "
  expect "ERAM frame 3 size" ${#piece[@]} $(( 24 + 84 + 16 ))
  expect "ERAM closing word" "$(u32 24)" 00018A8B
  expect_bytes "ERAM closing padding" 28 80 00
  # Option bits: the device's JTAG_ID, and POF_LENGTH linked to CRAM and ERAM:
  # (52 x 32 + 8 + 92 + 16 + 4 x 24 + 84 + 16) / 4 = 494 words.
  load "$dump" "OPTION_BITS  - "
  expect "JTAG_ID and POF_LENGTH" "$(u32 0) $(u32 12)" "02B150DD 000001EE"
  expect_check_word "OPTION_BITS" 0 16
}

# WX flow: one header word ((words + 1) << 24 | tag << 16); 2 data words raised to 5
# (4 lanes) or 6 (8 lanes, the flash frame 1); trailers behind frames 0 and 3.
check_wexmore() {
  local dump=$1/blocks.txt index sizes="" headers=""
  for index in 0 1 2 3; do
    load "$dump" "CRAM - Index $index - "
    sizes+="${#piece[@]} "
    headers+="$(u32 0) "
  done
  expect "CRAM frame sizes" "$sizes" "92 32 28 92 "
  expect "CRAM frame headers" "$headers" "06010000 07020000 06030000 06040000 "
  load "$dump" "CRAM - Index 1 - "
  expect_bytes "CRAM frame 1 pad words" 4 16 00
  expect_check_word "CRAM frame 1" 0 28
  load "$dump" "CRAM - Index 3 - "
  expect_check_word "CRAM frame 3" 0 24
  expect_bytes "CRAM frame 3 trailer" 28 64 FF
  # The pad brings the CRAM block's 244 bytes to 256.
  load "$dump" "DYN_OB_PAD - Index 0 - "
  expect "pad size" ${#piece[@]} 12
  expect_bytes "pad" 0 12 FF
  # POF_LENGTH (bits 48-63) holds the CRAM and pad blocks' 256 bytes in words.
  load "$dump" "OPTION_BITS  - "
  expect "POF_LENGTH word" "$(u32 4)" 00400000
  expect_check_word "OPTION_BITS" 0 8
}

# Legacy flow, with the pad and IOCSR blocks sized by a 7-word CRAM frame.
check_pembra() {
  local dump=$1/blocks.txt index sizes="" codes=""
  load "$dump" "DYN_OB_PAD - Index 0 - "
  expect "pad size" ${#piece[@]} $(( 7 * 4 - 12 - 4 ))
  expect_bytes "pad" 0 12 FF
  # IOCSR: 2 header words (0 or WRITE_LAST_FRAME, 4 core words), 4 core words, check
  # word over core and filler. The 2 lead pad bits of each of 8 chains fill the first
  # two core bytes of frame 0 with ones.
  expect "IOCSR frames" "$(grep -c '// IOCSR - Index' "$dump")" 2
  load "$dump" "IOCSR - Index 0 - "
  expect "IOCSR frame 0 size and header" "${#piece[@]} $(u32 0) $(u32 4)" "28 00000000 00000004"
  expect_bytes "IOCSR lead padding" 8 2 FF
  expect_check_word "IOCSR frame 0" 8 24
  load "$dump" "IOCSR - Index 1 - "
  expect "IOCSR frame 1 header" "$(u32 0) $(u32 4)" "00000013 00000004"
  # CRAM: bitstream frames 0-4 carry SOF frames 4 down to 0; SOF frame 3 is S4-coded
  # (6 core words instead of 4), SOF frame 2 is a memory frame; neither has an EDCRC.
  expect "CRAM frames" "$(grep -c '// CRAM - Index' "$dump")" 5
  for index in 0 1 2 3 4; do
    load "$dump" "CRAM - Index $index - "
    sizes+="${#piece[@]} "
    codes+="$(u32 0) "
  done
  expect "CRAM frame sizes" "$sizes" "28 36 28 28 28 "
  expect "CRAM frame codes" "$codes" "000000F1 000000A0 000000F0 000000F0 000000F2 "
  load "$dump" "CRAM - Index 1 - "
  expect "S4 frame EDCRC" "$(u32 28)" 00000000
  expect_check_word "CRAM frame 1" 0 32
  load "$dump" "CRAM - Index 2 - "
  expect "memory frame EDCRC" "$(u32 20)" 00000000
  load "$dump" "CRAM - Index 3 - "
  expect_check_word "CRAM frame 3" 0 24
  # ERROR_DETECTION (bit 32) and POF_LENGTH (bits 48-63): IOCSR and CRAM make
  # (2 x 28 + 4 x 28 + 36) / 4 = 51 words.
  load "$dump" "OPTION_BITS  - "
  expect "POF_LENGTH word" "$(u32 4)" 00330001
  expect_check_word "OPTION_BITS" 0 8
}

# The TK flow's frames and bitstream are taken apart by the end-to-end host test; here
# only the sector line of the summary: two sectors of 10 CRAM frames each.
check_talvik() {
  grep -q '^sectors: 2 (dumped in sectors/), frames: 20 (their data blocks), ' "$work/talvik.txt" ||
    fail "talvik: sector summary $(sed -n 2p "$work/talvik.txt")"
}

# flow | family | device | host arguments | the summary's top-level blocks, frames and bytes |
# SHA-256 of blocks.txt | of bitstream.bin
while IFS='|' read -r flow family device arguments blocks frames bytes blocks_sha bitstream_sha; do
  [[ -z "$flow" || "$flow" == \#* ]] && continue
  read -ra args <<< "$arguments"
  out=$work/$flow
  "$host" --quiet --family "$samples/$family" --device "$samples/$device" "${args[@]}" --out "$out" \
    < /dev/null > "$work/$flow.txt" || fail "$flow: the host failed"
  summary="blocks: $blocks (top level), frames: $frames (top-level data blocks), bytes: $bytes (top-level blocks, as in blocks.txt)"
  grep -q "^$summary, time: " "$work/$flow.txt" || fail "$flow: summary $(head -1 "$work/$flow.txt")"
  expect "$flow blocks.txt" "$(sha256sum < "$out/blocks.txt" | cut -c1-64)" "$blocks_sha"
  if [[ "$bitstream_sha" == - ]]; then
    [[ ! -e "$out/bitstream.bin" ]] || fail "$flow: a bitstream without sector groups"
    expect "$flow summary lines" "$(wc -l < "$work/$flow.txt")" 1
  else
    expect "$flow bitstream.bin" "$(sha256sum < "$out/bitstream.bin" | cut -c1-64)" "$bitstream_sha"
  fi
  "check_$flow" "$out"
done <<'TABLE'
yarrowin|yarrowin_family_devdb.ddb|yarrowin1.ddb|--generate CRAM=4992@1 --generate ERAM=400@2|3|56|1996|80149c4b0b5d9ca254f3b55752358a17ed59dbad58191a9d72a0961d55d28781|-
wexmore|wexmore_family_devdb.ddb|wx_d1_non_vr_cpld.ddb|--generate CRAM=192@1|3|5|268|f9c506f8ac859004f77d4e212e61bd154dc7c909272dc54746641e3ba055ca80|-
pembra|pembra_family_devdb.ddb|pembra_d1.ddb|--generate IOCSR=92@3 --generate CRAM=576@1|4|8|228|f70e16f07b4eab03ca6744c3c8504eedc605fa1fee1ad5bcbcfc6f47ed9bcac6|-
talvik|talvik_family_devdb.ddb|tk_minichip.ddb|--sector-cram SECTOR_ARRAY|13|0|136|f92ead6c2534b452003267dd05b0b7d664221d8ba4852c1b084a5919d7b424d9|9a48ca003a0880dbdf9493a9a819777d38616f5233c67f34dc2bd9146f247fb9
TABLE
# The worked WX example of docs/parameters.md (Image bit order): image bit 5 alone is bit 1
# of SOF frame 1, which lands in bit 16 of core word 5 of bitstream frame 1 (a header
# word, then six core words); the other frames are those of an all-zero image. The SOF_*
# switches change none of it.
wx_family=$samples/wexmore_family_devdb.ddb
head -c 24 /dev/zero > "$work/zero.bin"
{ printf '\x20'; head -c 23 /dev/zero; } > "$work/bit5.bin"
sed -e '/SOF_IN_FRAME_SEQ\|SOF_FILLED_WITH/s/values: \[1\]/values: [0]/' "$samples/wx_d1_non_vr_cpld.ddb" \
  > "$work/wx_switches_off.ddb"
grep -q 'SOF_IN_FRAME_SEQ" block: "CRAM" values: \[0\]' "$work/wx_switches_off.ddb" || fail "wx: switches not turned off"
"$host" --quiet --family "$wx_family" --device "$samples/wx_d1_non_vr_cpld.ddb" --data CRAM="$work/zero.bin" \
  --out "$work/wx_zero" > /dev/null || fail "wx zero image: the host failed"
for device in "$samples/wx_d1_non_vr_cpld.ddb" "$work/wx_switches_off.ddb"; do
  "$host" --quiet --family "$wx_family" --device "$device" --data CRAM="$work/bit5.bin" --out "$work/wx_bit5" \
    > /dev/null || fail "wx bit 5 ($device): the host failed"
  load "$work/wx_bit5/blocks.txt" "CRAM - Index 1 - "
  expect "wx bit 5 frame 1 header" "$(u32 0)" 07020000
  for word in 0 1 2 3 4; do expect "wx bit 5 frame 1 core word $word" "$(u32 $((4 + 4 * word)))" 00000000; done
  expect "wx bit 5 frame 1 core word 5" "$(u32 24)" 00010000
  for frame in 0 2 3; do
    load "$work/wx_bit5/blocks.txt" "CRAM - Index $frame - "
    bit5=${piece[*]}
    load "$work/wx_zero/blocks.txt" "CRAM - Index $frame - "
    expect "wx bit 5 frame $frame ($device)" "$bit5" "${piece[*]}"
  done
done

# A YW device whose second CRAM-frame block has a type of its own, CRAM_HIPI: the host
# hands it its image by its frame type, generated or from a file. Its frames are those
# of the YW flow under its own codes (0xE0 for a middle frame); the CRAM block beside it
# builds the frames it builds in the sample.
hipi=(--family "$fixtures/yw_cram_hipi_family.ddb" --device "$fixtures/yw_cram_hipi.ddb")
piece_lines() { awk -v from="// $2 - Index 0 " -v to="// $3 - Index 0 " \
  'index($0, to) { exit } index($0, from) { on = 1 } on' "$1"; }
head -c 624 /dev/zero > "$work/hipi_zero.bin"
for data in "--generate CRAM_HIPI=4992@3" "--data CRAM_HIPI=$work/hipi_zero.bin"; do
  read -ra args <<< "$data"
  "$host" --quiet "${hipi[@]}" --generate CRAM=4992@1 "${args[@]}" --generate ERAM=400@2 --out "$work/hipi" \
    > "$work/hipi.txt" || fail "CRAM_HIPI $data: the host failed"
  dump=$work/hipi/blocks.txt
  expect "CRAM_HIPI $data frames" "$(grep -c '// CRAM_HIPI - Index' "$dump")" 52
  load "$dump" "CRAM_HIPI - Index 1 - "
  expect "CRAM_HIPI $data frame 1 size" ${#piece[@]} 32
  expect "CRAM_HIPI $data frame 1 header" "$(u32 0) $(u32 4) $(u32 8)" "000000E0 FFFFFFFC 00080020"
  expect_check_word "CRAM_HIPI $data frame 1" 0 28
  [[ "$(piece_lines "$dump" CRAM CRAM_HIPI)" == "$(piece_lines "$work/yarrowin/blocks.txt" CRAM ERAM)" ]] ||
    fail "CRAM_HIPI $data: the CRAM block's frames differ from the sample's"
done
# The zero image of the last run: a core of zeros and an EDCRC of 0.
expect_bytes "CRAM_HIPI zero image frame 1 core" 12 16 00

# A sector file's device name is not tied to its kind: the sample with its f1 sector
# named TK_SECTOR_FAKE gives the same outputs.
mkdir "$work/renamed"
cp "$samples"/talvik_family_devdb.ddb "$samples"/talvik_sector_family_devdb.ddb "$samples"/tk_minichip.ddb "$work/renamed/"
sed 's/device: "TK_SECTOR_F1"/device: "TK_SECTOR_FAKE"/' "$samples/tk_sector_f1.ddb" > "$work/renamed/tk_sector_f1.ddb"
grep -q 'device: "TK_SECTOR_FAKE"' "$work/renamed/tk_sector_f1.ddb" || fail "renamed sector: no TK_SECTOR_FAKE"
"$host" --quiet --family "$work/renamed/talvik_family_devdb.ddb" --device "$work/renamed/tk_minichip.ddb" \
  --sector-cram SECTOR_ARRAY --out "$work/renamed/out" > /dev/null || fail "renamed sector: the host failed"
diff -r "$work/talvik" "$work/renamed/out" > /dev/null || fail "renamed sector: the outputs differ from the sample's"

echo "host flows: ok"
