#!/usr/bin/env bash
# The sample host checks its arguments against the loaded blocks before it reads, makes
# or writes anything; each refusal names the argument as typed, the block and both sizes,
# and leaves no output directory behind. --help and --version answer on stdout and do
# nothing else.
set -euo pipefail
host=$1
samples=$2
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
# A sector description on its own: its CRAM block takes CRAM_FRAME_COUNT x CRAM_BIT_COUNT
# = 12 x 192 = 2304 bits, 288 bytes.
sector=(--family talvik_sector_family_devdb.ddb --device tk_sector_f1.ddb)
top=(--family talvik_family_devdb.ddb --device tk_minichip.ddb)
# The legacy sample: its IOCSR block takes 92 bits, a size the host leaves to the block.
legacy=(--family pembra_family_devdb.ddb --device pembra_d1.ddb)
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
  "2|--generate CRAM=2304: block CRAM slot 0 is already given by --data CRAM=image.bin|${sector[*]} --data CRAM=image.bin --generate CRAM=2304"
  "2|--data CRAM:0=image.bin: block CRAM slot 0 is already given by --generate CRAM=2304|${sector[*]} --generate CRAM=2304 --data CRAM:0=image.bin"
  "2|--data SECTOR_ARRAYX00Y0/CRAM=image.bin: block SECTOR_ARRAYX0Y0/CRAM slot 0 is already given by --generate SECTOR_ARRAYX0Y0/CRAM=2304|${top[*]} --generate SECTOR_ARRAYX0Y0/CRAM=2304 --data SECTOR_ARRAYX00Y0/CRAM=image.bin"
  "2|--data SECTOR_ARRAY/CRAM=image.bin: SECTOR_ARRAY is no sector: expected ELEMENT_BLOCKX<x>Y<y>/BLOCK, e.g. SECTOR_ARRAYX1Y0/CRAM|${top[*]} --data SECTOR_ARRAY/CRAM=image.bin"
  "2|--data SECTOR_ARRAYX0Y/CRAM=image.bin: SECTOR_ARRAYX0Y is no sector: expected ELEMENT_BLOCKX<x>Y<y>/BLOCK, e.g. SECTOR_ARRAYX1Y0/CRAM|${top[*]} --data SECTOR_ARRAYX0Y/CRAM=image.bin"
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
  "1|--generate CRAM=2304: no block named CRAM|${top[*]} --generate CRAM=2304"
  "1|--generate CRMA=2304: no block named CRMA|${sector[*]} --generate CRMA=2304"
  "1|--data SECTOR_ARRAYX2Y0/CRAM=image.bin: SECTOR_ARRAY has no sector SECTOR_ARRAYX2Y0 (its grid is 2 x 1)|${top[*]} --data SECTOR_ARRAYX2Y0/CRAM=image.bin"
  "1|--data SECTOR_ARRAYX0Y0/CRAM=short.bin: 287 bytes, block SECTOR_ARRAYX0Y0/CRAM takes 288 bytes (2304 bits)|${top[*]} --data SECTOR_ARRAYX0Y0/CRAM=short.bin"
  "1|--generate SECTOR_ARRAYX1Y0/CRAM=2305: 2305 bits, block SECTOR_ARRAYX1Y0/CRAM takes 2304 bits (288 bytes)|${top[*]} --generate SECTOR_ARRAYX1Y0/CRAM=2305"
  "1|--data SECTOR_ARRAYX0Y0/CNT_FW=image.bin: block SECTOR_ARRAYX0Y0/CNT_FW takes no configuration data|${top[*]} --data SECTOR_ARRAYX0Y0/CNT_FW=image.bin"
  "1|--data SECTOR_ARRAYX0Y0/ERAM=image.bin: no block named SECTOR_ARRAYX0Y0/ERAM|${top[*]} --data SECTOR_ARRAYX0Y0/ERAM=image.bin"
  "1|--data CB_HEADER1X0Y0/CRAM=image.bin: block CB_HEADER1 has no sector array|${top[*]} --data CB_HEADER1X0Y0/CRAM=image.bin"
  "1|--data NO_SUCH_BLOCKX0Y0/CRAM=image.bin: no block named NO_SUCH_BLOCK|${top[*]} --data NO_SUCH_BLOCKX0Y0/CRAM=image.bin"
  "1|--option JTAG_ID=0x1FFFFFFFF: the value is wider than the option's 32 bits|${top[*]} --option JTAG_ID=0x1FFFFFFFF"
  "1|--option NO_SUCH_OPTION=1: no option NO_SUCH_OPTION in OPTION_BITS|${top[*]} --option NO_SUCH_OPTION=1"
  "1|--family missing.ddb: No such file or directory (nor is there missing.ddb.ddb)|--family missing.ddb --device tk_minichip.ddb"
  "1|--sector-cram CB_HEADER1: block CB_HEADER1 has no sector array|${top[*]} --sector-cram CB_HEADER1"
  "1|--sector-cram NO_SUCH_BLOCK: no block named NO_SUCH_BLOCK|${top[*]} --sector-cram NO_SUCH_BLOCK"
  "1|too many sectors for one group in SECTOR_ARRAY: 9 with a CRAM block, a group holds at most 8 (4 on each of its 2 DC threads)|--family talvik_family_devdb.ddb --device nine_sectors.ddb --sector-cram SECTOR_ARRAY"
)
# The description check's warnings (a map a sector pair's flow does not read, checked
# here without its top device) come before the host's own lines and end no run.
without_warnings() { grep -v '^warning: ' error.txt > host_error.txt || true; }
for entry in "${cases[@]}"; do
  IFS='|' read -r want message arguments <<< "$entry"
  status=0
  # shellcheck disable=SC2086  # the arguments hold no spaces
  "$host" --quiet $arguments --out out > output.txt 2> error.txt || status=$?
  test "$status" -eq "$want" || fail "$arguments: exit $status, $(cat error.txt)"
  without_warnings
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

# A sector's family description missing beside the family file: the description check,
# run before loading, names the file it looked for, once (not the loader's line as well).
status=0
"$host" --quiet --family lone/talvik_family_devdb.ddb --device lone/tk_minichip.ddb --out out \
  > output.txt 2> error.txt || status=$?
test "$status" -eq 1 || fail "missing sector family: exit $status"
grep -q "^orbex_host: The descriptions do not give what the library needs (1 problem):$" error.txt ||
  fail "missing sector family: $(cat error.txt)"
grep -q "lone/talvik_sector_family_devdb: family description missing" error.txt ||
  fail "missing sector family: $(cat error.txt)"
test "$(grep -c "talvik_sector_family_devdb" error.txt)" -eq 1 || fail "missing sector family shown twice: $(cat error.txt)"
test ! -e out || fail "missing sector family: left an output directory"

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

# An internal error that ends the run names the step, the block and the descriptions read.
status=0
"$host" --quiet "${legacy[@]}" --generate IOCSR=5 --out out > output.txt 2> error.txt || status=$?
test "$status" -eq 1 || fail "internal error: exit $status"
grep -q "^orbex_host: Internal error: " error.txt || fail "internal error: $(cat error.txt)"
test "$(sed -n 2p error.txt)" = "orbex_host: while processing blocks, in block IOCSR" || fail "internal error: $(cat error.txt)"
test "$(sed -n 3p error.txt)" = "orbex_host: descriptions read: pembra_family_devdb.ddb, pembra_d1.ddb" ||
  fail "internal error: $(cat error.txt)"
test ! -e out || fail "internal error: left an output directory"

# An image the host has no memory for is refused naming its argument: under the
# sanitizer an allocation above 64 MB fails, elsewhere the address space is capped.
status=0
if ldd "$host" | grep -q libasan; then
  ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1 "$host" --quiet "${legacy[@]}" \
    --generate IOCSR=4294967295 --out out > output.txt 2> error.txt || status=$?
else
  (ulimit -v 400000; "$host" --quiet "${legacy[@]}" --generate IOCSR=4294967295 --out out) \
    > output.txt 2> error.txt || status=$?
fi
test "$status" -eq 1 || fail "no memory: exit $status, $(cat error.txt)"
grep -qx "orbex_host: --generate IOCSR=4294967295: no memory for an image of 536870912 bytes" error.txt ||
  fail "no memory: $(cat error.txt)"
test ! -e out || fail "no memory: left an output directory"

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
