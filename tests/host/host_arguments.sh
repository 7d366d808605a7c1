#!/usr/bin/env bash
# The sample host checks its arguments against the loaded blocks before it reads, makes
# or writes anything; each refusal names the argument as typed, the block and both sizes,
# and leaves no output directory behind. --help and --version answer on stdout and do
# nothing else.
set -euo pipefail
host=$1
samples=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# The sample devices, and beside them: a grid of nine sectors with CRAM, one more than a
# group holds; a family whose sectors' family description is missing.
cp "$samples"/*.ddb .
sed -e 's/values: \[2, 1\]/values: [3, 3]/' -e 's/values: \[2, 2\]/values: [2, 2, 2, 2, 2, 2, 2, 2, 2]/' \
    -e 's/rows: 2/rows: 9/' -e 's/1, 0, 0 \]/1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 0, 2, 0, 1, 2, 0, 2, 2, 0]/' \
    tk_minichip.ddb > nine_sectors.ddb
mkdir lone
cp talvik_family_devdb.ddb tk_minichip.ddb tk_sector_f1.ddb lone/
# Sectors with an IO_AHB block too, whose image size the host leaves to the block: its
# manager takes whole 32-bit words only.
mkdir ahb
cp talvik_family_devdb.ddb tk_minichip.ddb tk_sector_f1.ddb ahb/
awk '{ print } /type: "CNT_FW"/ { cnt_fw = 1 } cnt_fw && /^  }$/ {
       print "  block {\n    type: \"IO_AHB\"\n    frame { type: \"TK_IO_AHB\" core_size: 1 }\n  }"; cnt_fw = 0 }' \
  talvik_sector_family_devdb.ddb > ahb/talvik_sector_family_devdb.ddb
grep -q '"TK_IO_AHB"' ahb/talvik_sector_family_devdb.ddb || fail "no IO_AHB block in the sector family"
ahb=(--family ahb/talvik_family_devdb.ddb --device ahb/tk_minichip.ddb)
# A WX device whose SOF frame 1 has a phantom bit: its bit 1, image bit 1 + 1 x 4 = 5.
sed -e 's/"\\x02\\x00\\x00\\xc0" "\\x30\\x00\\x00\\x00" \(.*\) "\\xff\\xff/"\\x02\\x00\\x00\\xc0" "\\x2f\\x00\\x00\\x00" \1 "\\xfd\\xff/' \
  wx_d1_non_vr_cpld.ddb > wx_phantom.ddb
grep -q 'x2f.*xfd' wx_phantom.ddb || fail "no phantom bit in wx_phantom.ddb"
wx_phantom=(--family wexmore_family_devdb.ddb --device wx_phantom.ddb)
{ printf '\x20'; head -c 23 /dev/zero; } > bit5.bin
# A sector description on its own: its CRAM block takes CRAM_FRAME_COUNT x CRAM_BIT_COUNT
# = 12 x 192 = 2304 bits, 288 bytes. Without a top device it takes advanced S4, so it is
# given the advanced-S4 tables.
mkdir alone
cp talvik_sector_family_devdb.ddb alone/
bash "$here/sample_sector_advanced_s4.sh" "$samples" > alone/tk_sector_f1.ddb
sector=(--family alone/talvik_sector_family_devdb.ddb --device alone/tk_sector_f1.ddb)
top=(--family talvik_family_devdb.ddb --device tk_minichip.ddb)
# The legacy sample: its IOCSR block takes the sum of IOCSR_CFF, 92 bits, and no MCU data.
legacy=(--family pembra_family_devdb.ddb --device pembra_d1.ddb)
# The YW sample: CRAM 52 x 96 = 4992 bits, ERAM 400 bits.
yw=(--family yarrowin_family_devdb.ddb --device yarrowin1.ddb)
# The top device said to be of another family than its family description.
sed -e 's/family: "TALVIK"/family: "QUILLBERG"/' tk_minichip.ddb > other_family.ddb
grep -q 'family: "QUILLBERG"' other_family.ddb || fail "no QUILLBERG device in other_family.ddb"
# A YW device with a second CRAM-frame block of its own type, CRAM_HIPI, 4992 bits too.
hipi=(--family "$here/../fixtures/host/yw_cram_hipi_family.ddb" --device "$here/../fixtures/host/yw_cram_hipi.ddb")
head -c 288 /dev/zero > image.bin
head -c 287 /dev/zero > short.bin
# Sparse: reading it whole would show as a 600 MB allocation.
truncate -s 629145600 big.bin
# The version the host was built against, which is also the library's.
version=$(sed -n 's/^#define ORBEX_VERSION_STRING "\(.*\)"$/\1/p' "$samples/../../include/orbex/orbex_version.h")
test -n "$version" || fail "no ORBEX_VERSION_STRING"
usage="usage: orbex_host --family FILE --device FILE --out DIR"
# An allocation the size of a wrong image fails the run instead of passing unseen.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}max_allocation_size_mb=64:allocator_may_return_null=0

# Exit code | first line: of stdout for exit 0, else of stderr after "orbex_host: " |
# arguments (the output directory is added).
cases=(
  "0|$usage|--help"
  "0|$usage|--help --generate CRAM=0"
  "0|$usage|${sector[*]} --generate CRAM=2305 --help"
  "0|orbex_host with liborbex $version (built against $version)|--version"
  "0|orbex_host with liborbex $version (built against $version)|--version --help"
  "2|--family, --device and --out are required|--family talvik_family_devdb.ddb"
  "2|--sector-cram SECTOR_ARRAY@2: SECTOR_ARRAY is already given by --sector-cram SECTOR_ARRAY|${top[*]} --sector-cram SECTOR_ARRAY --sector-cram SECTOR_ARRAY@2"
  "2|--generate CRAM=18446744073709551615: 18446744073709551615 bits, a data slot takes 1 to 4294967295 bits|${sector[*]} --generate CRAM=18446744073709551615"
  "2|--generate CRAM=18446744073709551616: 18446744073709551616 is not a number below 2^64 (decimal, or hexadecimal after 0x)|${sector[*]} --generate CRAM=18446744073709551616"
  "2|--generate CRAM=17179869184: 17179869184 bits, a data slot takes 1 to 4294967295 bits|${sector[*]} --generate CRAM=17179869184"
  "2|--generate CRAM=-1: -1 is not a number below 2^64 (decimal, or hexadecimal after 0x)|${sector[*]} --generate CRAM=-1"
  "2|--data CRAM:14=image.bin: slot 14 is past the last slot, 13|${sector[*]} --data CRAM:14=image.bin"
  "2|--generate CRAM=2304: block CRAM (its usual slot) is already given by --data CRAM=image.bin|${sector[*]} --data CRAM=image.bin --generate CRAM=2304"
  "2|--data CRAM:0=image.bin: block CRAM slot 0 is already given by --generate CRAM:0=2304|${sector[*]} --generate CRAM:0=2304 --data CRAM:0=image.bin"
  "2|--data SECTOR_ARRAYX00Y0/CRAM=image.bin: SECTOR_ARRAYX00Y0 is no sector: expected ELEMENT_BLOCKX<x>Y<y>/BLOCK (x and y decimal, no leading zeros), e.g. SECTOR_ARRAYX1Y0/CRAM|${top[*]} --generate SECTOR_ARRAYX0Y0/CRAM=2304 --data SECTOR_ARRAYX00Y0/CRAM=image.bin"
  "2|--generate SECTOR_ARRAYX1Y01/CRAM=2304: SECTOR_ARRAYX1Y01 is no sector: expected ELEMENT_BLOCKX<x>Y<y>/BLOCK (x and y decimal, no leading zeros), e.g. SECTOR_ARRAYX1Y0/CRAM|${top[*]} --generate SECTOR_ARRAYX1Y01/CRAM=2304"
  "2|--out second: --out is already given as --out out|--out out ${top[*]} --out second"
  "2|--out needs a value|${top[*]} --out --quiet"
  "2|--family needs a value|--family --device tk_minichip.ddb"
  "2|--family talvik_family_devdb.ddb: --family is already given as --family pembra_family_devdb.ddb|--family pembra_family_devdb.ddb ${top[*]}"
  "2|--device tk_minichip.ddb: --device is already given as --device tk_minichip.ddb|--device tk_minichip.ddb ${top[*]}"
  "2|--data SECTOR_ARRAY/CRAM=image.bin: SECTOR_ARRAY is no sector: expected ELEMENT_BLOCKX<x>Y<y>/BLOCK (x and y decimal, no leading zeros), e.g. SECTOR_ARRAYX1Y0/CRAM|${top[*]} --data SECTOR_ARRAY/CRAM=image.bin"
  "2|--data SECTOR_ARRAYX0Y/CRAM=image.bin: SECTOR_ARRAYX0Y is no sector: expected ELEMENT_BLOCKX<x>Y<y>/BLOCK (x and y decimal, no leading zeros), e.g. SECTOR_ARRAYX1Y0/CRAM|${top[*]} --data SECTOR_ARRAYX0Y/CRAM=image.bin"
  "2|--generate SECTOR_ARRAYX0Y0/=2304: expected [SECTOR/]BLOCK[:SLOT]=BITS|${top[*]} --generate SECTOR_ARRAYX0Y0/=2304"
  "1|--generate CRAM=2305: 2305 bits, block CRAM takes 2304 bits (288 bytes)|${sector[*]} --generate CRAM=2305"
  "1|--generate CRAM=0x100: 256 bits, block CRAM takes 2304 bits (288 bytes)|${sector[*]} --generate CRAM=0x100"
  "1|--data CRAM=big.bin: 629145600 bytes, block CRAM takes 288 bytes (2304 bits)|${sector[*]} --data CRAM=big.bin"
  "1|--data CRAM=short.bin: 287 bytes, block CRAM takes 288 bytes (2304 bits)|${sector[*]} --data CRAM=short.bin"
  "1|--data CRAM:3=image.bin: block CRAM reads slot 0, not slot 3|${sector[*]} --data CRAM:3=image.bin"
  "1|--data CRAM=missing.bin: cannot read missing.bin: No such file or directory|${sector[*]} --data CRAM=missing.bin"
  "1|--data CRAM=lone: lone is not a regular file|${sector[*]} --data CRAM=lone"
  "1|--data SECTOR_ARRAY=image.bin: block SECTOR_ARRAY takes no configuration data|${top[*]} --data SECTOR_ARRAY=image.bin"
  "1|--data CNT_FW=image.bin: block CNT_FW takes no configuration data|${top[*]} --data CNT_FW=image.bin"
  "1|--generate CRAM=2304: no block named CRAM (no block there takes data)|${top[*]} --generate CRAM=2304"
  "1|--generate CRMA=2304: no block named CRMA (the blocks that take data: CRAM)|${sector[*]} --generate CRMA=2304"
  "1|--generate CRM=4992: no block named CRM (the blocks that take data: CRAM, ERAM)|${yw[*]} --generate CRM=4992"
  "1|--generate CRM=4992: no block named CRM (the blocks that take data: CRAM, CRAM_HIPI, ERAM)|${hipi[*]} --generate CRM=4992"
  "1|--data CRAM:0=image.bin: block CRAM slot 0 is already given by --generate CRAM=2304|${sector[*]} --generate CRAM=2304 --data CRAM:0=image.bin"
  "1|--generate CRAM_HIPI:0=4992: block CRAM_HIPI slot 0 is already given by --generate CRAM_HIPI=4992|${hipi[*]} --generate CRAM_HIPI=4992 --generate CRAM_HIPI:0=4992"
  "1|--generate CRAM_HIPI=4991: 4991 bits, block CRAM_HIPI takes 4992 bits (624 bytes)|${hipi[*]} --generate CRAM_HIPI=4991"
  "1|block CRAM_HIPI needs an image of 4992 bits in slot 0 and none is given: --data CRAM_HIPI=FILE or --generate CRAM_HIPI=4992 gives it|${hipi[*]} --generate CRAM=4992 --generate ERAM=400"
  "1|--generate SECTOR_ARRAYX1Y0/IOAHB=64: no block named SECTOR_ARRAYX1Y0/IOAHB (the blocks that take data: CRAM, IO_AHB)|${ahb[*]} --generate SECTOR_ARRAYX1Y0/IOAHB=64"
  "1|--generate IOCSR=93: 93 bits, block IOCSR takes 92 bits (12 bytes)|${legacy[*]} --generate IOCSR=93 --generate CRAM=576"
  "1|--data IOCSR=image.bin: 288 bytes, block IOCSR takes 12 bytes (92 bits)|${legacy[*]} --data IOCSR=image.bin --generate CRAM=576"
  "1|--generate IOCSR:2=32: block IOCSR takes no image in slot 2: its parameters give it 0 bits|${legacy[*]} --generate IOCSR=92 --generate IOCSR:2=32 --generate CRAM=576"
  "1|block IOCSR needs an image of 92 bits in slot 3 and none is given: --data IOCSR=FILE or --generate IOCSR=92 gives it|${legacy[*]} --generate CRAM=576"
  "1|block CRAM needs an image of 576 bits in slot 0 and none is given: --data CRAM=FILE or --generate CRAM=576 gives it|${legacy[*]} --generate IOCSR=92"
  "1|block CRAM needs an image of 4992 bits in slot 0 and none is given: --data CRAM=FILE or --generate CRAM=4992 gives it|${yw[*]} --generate ERAM=400"
  "1|block ERAM needs an image of 400 bits in slot 1 and none is given: --data ERAM=FILE or --generate ERAM=400 gives it|${yw[*]} --generate CRAM=4992"
  "1|block CRAM needs an image of 192 bits in slot 0 and none is given: --data CRAM=FILE or --generate CRAM=192 gives it|${wx_phantom[*]}"
  "1|--data CRAM=bit5.bin: image bit 5, bit 1 of SOF frame 1 is set, a phantom bit of block CRAM, which must be 0|${wx_phantom[*]} --data CRAM=bit5.bin"
  "1|--data SECTOR_ARRAYX2Y0/CRAM=image.bin: SECTOR_ARRAY has no sector SECTOR_ARRAYX2Y0 (its grid is 2 x 1)|${top[*]} --data SECTOR_ARRAYX2Y0/CRAM=image.bin"
  "1|--data SECTOR_ARRAYX0Y0/CRAM=short.bin: 287 bytes, block SECTOR_ARRAYX0Y0/CRAM takes 288 bytes (2304 bits)|${top[*]} --data SECTOR_ARRAYX0Y0/CRAM=short.bin"
  "1|--generate SECTOR_ARRAYX1Y0/CRAM=2305: 2305 bits, block SECTOR_ARRAYX1Y0/CRAM takes 2304 bits (288 bytes)|${top[*]} --generate SECTOR_ARRAYX1Y0/CRAM=2305"
  "1|--data SECTOR_ARRAYX0Y0/CNT_FW=image.bin: block SECTOR_ARRAYX0Y0/CNT_FW takes no configuration data|${top[*]} --data SECTOR_ARRAYX0Y0/CNT_FW=image.bin"
  "1|--data SECTOR_ARRAYX0Y0/ERAM=image.bin: no block named SECTOR_ARRAYX0Y0/ERAM (the blocks that take data: CRAM)|${top[*]} --data SECTOR_ARRAYX0Y0/ERAM=image.bin"
  "1|--data CB_HEADER1X0Y0/CRAM=image.bin: block CB_HEADER1 has no sector array|${top[*]} --data CB_HEADER1X0Y0/CRAM=image.bin"
  "1|--data NO_SUCH_BLOCKX0Y0/CRAM=image.bin: no block named NO_SUCH_BLOCK|${top[*]} --data NO_SUCH_BLOCKX0Y0/CRAM=image.bin"
  "1|--option JTAG_ID=0x1FFFFFFFF: the value is wider than the option's 32 bits|${top[*]} --option JTAG_ID=0x1FFFFFFFF"
  "1|--option NO_SUCH_OPTION=1: no option NO_SUCH_OPTION in OPTION_BITS|${top[*]} --option NO_SUCH_OPTION=1"
  "1|--family missing.ddb: No such file or directory (nor is there missing.ddb.ddb)|--family missing.ddb --device tk_minichip.ddb"
  "1|Device file other_family.ddb: device family is QUILLBERG, but family description talvik_family_devdb.ddb describes family TALVIK|--family talvik_family_devdb.ddb --device other_family.ddb --sector-cram SECTOR_ARRAY"
  "1|Device file tk_minichip.ddb: device family is TALVIK, but family description yarrowin_family_devdb.ddb describes family YARROWIN|--family yarrowin_family_devdb.ddb --device tk_minichip.ddb"
  "1|--sector-cram CB_HEADER1: block CB_HEADER1 has no sector array|${top[*]} --sector-cram CB_HEADER1"
  "1|--sector-cram NO_SUCH_BLOCK: no block named NO_SUCH_BLOCK|${top[*]} --sector-cram NO_SUCH_BLOCK"
  "1|too many sectors for one group in SECTOR_ARRAY: 9 with a CRAM block, a group holds at most 8 (4 on each of its 2 DC threads); a host of the exported interface builds a larger grid as several groups (README.md, Several sector groups)|--family talvik_family_devdb.ddb --device nine_sectors.ddb --sector-cram SECTOR_ARRAY"
)
# The description check's warnings come before the host's own lines and end no run. Only
# the sector on its own gives any: under advanced S4 its plain maps are not read.
without_warnings() { grep -v '^warning: ' error.txt > host_error.txt || true; }
for entry in "${cases[@]}"; do
  IFS='|' read -r want message arguments <<< "$entry"
  status=0
  # shellcheck disable=SC2086  # the arguments hold no spaces
  "$host" --quiet $arguments --out out > output.txt 2> error.txt || status=$?
  test "$status" -eq "$want" || fail "$arguments: exit $status, $(cat error.txt)"
  if [[ "$arguments" == *alone/tk_sector_f1.ddb* ]]; then without_warnings; else cp error.txt host_error.txt; fi
  if [ "$want" -eq 0 ]; then
    test "$(head -n 1 output.txt)" = "$message" || fail "$arguments: $(cat output.txt)"
    test ! -s host_error.txt || fail "$arguments: $(cat error.txt)"
  else
    test "$(head -n 1 host_error.txt)" = "orbex_host: $message" || fail "$arguments: $(cat error.txt)"
    test ! -s output.txt || fail "$arguments: wrote to stdout: $(cat output.txt)"
  fi
  # A bad command line is answered with the short usage: no option list.
  if [ "$want" -eq 2 ]; then
    test "$(sed -n 2p host_error.txt)" = "$usage" || fail "$arguments: no usage after the message"
    if grep -q '^Options:' error.txt; then fail "$arguments: the whole help on stderr"; fi
  fi
  test ! -e out || fail "$arguments: left an output directory"
done
test ! -e ./--quiet || fail "--out --quiet: wrote to --quiet"

# The refusal of a grid too large for one group points at the README's recipe.
grep -qx "### Several sector groups" "$samples/../../README.md" || fail "README.md has no section Several sector groups"

# A sector's family or device description missing beside the family file: the
# description check, run before loading, names the file it looked for, once (not the
# loader's line as well), and the host the sectors that read it.
mkdir lone_device
cp talvik_family_devdb.ddb tk_minichip.ddb talvik_sector_family_devdb.ddb lone_device/
for missing in "lone family talvik_sector_family_devdb" "lone_device device tk_sector_f1"; do
  read -r folder kind file <<< "$missing"
  status=0
  "$host" --quiet --family $folder/talvik_family_devdb.ddb --device $folder/tk_minichip --out out \
    > output.txt 2> error.txt || status=$?
  test "$status" -eq 1 || fail "missing sector $kind: exit $status"
  grep -q "^orbex_host: The descriptions do not give what the library needs (1 problem):$" error.txt ||
    fail "missing sector $kind: $(cat error.txt)"
  grep -q "$folder/$file: $kind description missing" error.txt || fail "missing sector $kind: $(cat error.txt)"
  grep -qx "  the missing $kind description .*/$folder/$file is read by sector SECTOR_ARRAYX0Y0 (ARRAY_TYPE 2) and 1 more" \
    error.txt || fail "missing sector $kind: no sector named: $(cat error.txt)"
  test "$(grep -c "no description" error.txt)" -eq 1 || fail "missing sector $kind shown twice: $(cat error.txt)"
  test ! -e out || fail "missing sector $kind: left an output directory"
done

# A third ARRAY_COUNT value is read by nothing: the check warns and the run goes on.
sed -e 's/"ARRAY_COUNT" block: "SECTOR_ARRAY" values: \[2, 1\]/"ARRAY_COUNT" block: "SECTOR_ARRAY" values: [2, 1, 1]/' \
  tk_minichip.ddb > three_counts.ddb
grep -q 'values: \[2, 1, 1\]' three_counts.ddb || fail "no third ARRAY_COUNT value"
"$host" --quiet --family talvik_family_devdb.ddb --device three_counts.ddb --out out > output.txt 2> error.txt ||
  fail "three ARRAY_COUNT values: $(cat error.txt)"
grep -qx "warning: three_counts.ddb:12: block SECTOR_ARRAY: parameter ARRAY_COUNT 3 elements: only the first two, the grid's width and height, are read" error.txt ||
  fail "three ARRAY_COUNT values: $(cat error.txt)"
rm -r out

# The help has a line for every option, with the unit of each size, and names every
# output file.
"$host" --help > help.txt
for option in --family --device --out --data --generate --sector-cram --option --quiet --help --version; do
  grep -q -- "^  $option[ =A-Z]" help.txt || fail "no help line for $option"
done
grep -A1 -- "^  --generate \[SECTOR/\]BLOCK\[:SLOT\]=BITS\[@SEED\]$" help.txt | grep -q "^  *hands BITS bits " ||
  fail "--generate: no unit"
grep -q -- "ELEMENT_BLOCKX<x>Y<y>" help.txt || fail "--data: no sector form"
grep -q -- "BITS counts bits, a --data file is measured in bytes" help.txt || fail "--data: no unit"
for output in "blocks.txt" "sectors/ELEMENT_BLOCKX<x>Y<y>.txt" "expected/BLOCK.img" "expected/ELEMENT_BLOCKX<x>Y<y>/" \
              "bitstream.bin"; do
  grep -qF "  $output  " help.txt || fail "no help line for $output"
done

# An internal error that ends the run names the step, the block and the descriptions
# read, each as the file the loader read (the device given without ".ddb").
status=0
"$host" --quiet --family ahb/talvik_family_devdb.ddb --device ahb/tk_minichip --sector-cram SECTOR_ARRAY \
  --generate SECTOR_ARRAYX0Y0/IO_AHB=7 --out out \
  > output.txt 2> error.txt || status=$?
test "$status" -eq 1 || fail "internal error: exit $status"
grep -q "^orbex_host: Internal error: " error.txt || fail "internal error: $(cat error.txt)"
test "$(sed -n 2p error.txt)" = "orbex_host: while processing blocks, in block SECTOR_ARRAYX0Y0/IO_AHB" ||
  fail "internal error: $(cat error.txt)"
sed -n 3p error.txt | grep -q "^orbex_host: descriptions read: ahb/talvik_family_devdb.ddb, ahb/tk_minichip.ddb, .*/ahb/talvik_sector_family_devdb.ddb, .*/ahb/tk_sector_f1.ddb$" ||
  fail "internal error: $(cat error.txt)"
test ! -e out || fail "internal error: left an output directory"

# An image the host has no memory for is refused naming its argument: under the
# sanitizer an allocation above 64 MB fails, elsewhere the address space is capped.
status=0
if ldd "$host" | grep -q libasan; then
  ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1 "$host" --quiet "${ahb[@]}" \
    --generate SECTOR_ARRAYX0Y0/IO_AHB=4294967295 --out out > output.txt 2> error.txt || status=$?
else
  (ulimit -v 400000; "$host" --quiet "${ahb[@]}" --generate SECTOR_ARRAYX0Y0/IO_AHB=4294967295 --out out) \
    > output.txt 2> error.txt || status=$?
fi
test "$status" -eq 1 || fail "no memory: exit $status, $(cat error.txt)"
grep -qx "orbex_host: --generate SECTOR_ARRAYX0Y0/IO_AHB=4294967295: no memory for an image of 536870912 bytes" error.txt ||
  fail "no memory: $(cat error.txt)"
test ! -e out || fail "no memory: left an output directory"

# A generated WX image is 0 at the phantom bits, so the block takes it; an image file
# that is 0 there is taken too.
for data in "--generate CRAM=192" "--data CRAM=image.bin"; do
  head -c 24 /dev/zero > image.bin
  # shellcheck disable=SC2086
  "$host" --quiet "${wx_phantom[@]}" $data --out out > /dev/null 2> error.txt || fail "wx phantom $data: $(cat error.txt)"
  rm -r out
done
head -c 288 /dev/zero > image.bin

# Sector images: a file for one sector, the other generated as --sector-cram makes it.
"$host" --quiet "${top[@]}" --sector-cram SECTOR_ARRAY --out generated > /dev/null
"$host" --quiet "${top[@]}" --sector-cram SECTOR_ARRAY --data SECTOR_ARRAYX0Y0/CRAM=image.bin --out mixed > /dev/null
cmp -s generated/sectors/SECTOR_ARRAYX1Y0.txt mixed/sectors/SECTOR_ARRAYX1Y0.txt || fail "sector X1Y0 not generated"
if cmp -s generated/sectors/SECTOR_ARRAYX0Y0.txt mixed/sectors/SECTOR_ARRAYX0Y0.txt; then
  fail "sector X0Y0 did not get image.bin"
fi
# An all-zero image: every row of the sector's expected data is zeros.
test "$(tr -d '0\n' < mixed/expected/SECTOR_ARRAYX0Y0/CRAM.img | wc -c)" -eq 0 || fail "sector X0Y0: not image.bin"
rm -r generated mixed

# The sizes the block takes are accepted, from a file or generated.
for data in "--data CRAM=image.bin" "--generate CRAM=2304"; do
  # shellcheck disable=SC2086
  "$host" --quiet "${sector[@]}" $data --out out > /dev/null || fail "$data refused"
  test -s out/expected/CRAM.img || fail "$data: no expected-data image"
  rm -r out
done
echo "host arguments: ok"
