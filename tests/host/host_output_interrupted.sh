#!/usr/bin/env bash
# The sample host interrupted at each step of putting its output set in place, and at
# each step of the next run putting the previous set back: a run killed outright while
# it swaps the sets, then the next run killed while it recovers, then a third run. DIR
# always ends holding exactly the previous set or exactly the new one, with the user's
# own entries, and no staging directory. A stop signal that comes during the swap lets
# it finish and the host exits with 0; one during the recovery waits for the previous
# set to be back, and the host then ends by it. A library loaded ahead of the host
# raises the signal at a chosen rename() call (signal_at_rename.c).
set -euo pipefail
host=$1
samples=$2
shim=$3
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work" 2> /dev/null || true; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }
family=$samples/talvik_family_devdb.ddb
device=$samples/tk_minichip.ddb
# The sanitizer's runtime is loaded after the signal library.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
# A whole set; a different seed gives different sector images, so a mix would show.
full_set() {
  local seed=$1
  shift
  "$host" --quiet --family "$family" --device "$device" --sector-cram "SECTOR_ARRAY@$seed" "$@"
}
# A run that recovers what a dead run left, then fails on an argument.
recovering_run() { full_set 3 "$@" --generate CRAM=8; }
# Runs the rest with signal $2 raised at rename number $1; sets `status`.
at_rename() {
  local n=$1 signal=$2
  shift 2
  status=0
  ORBEX_TEST_SIGNAL_AT_RENAME=$n ORBEX_TEST_RENAME_SIGNAL=$(kill -l "$signal") LD_PRELOAD=$shim \
    "$@" > /dev/null 2> "$work/error.txt" || status=$?
}
# Every path under a directory with the hash of every file.
snapshot() {
  (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}
# DIR holds exactly the previous or exactly the new set, with the user's entries.
check_one_set() {
  local what=$1 dir=$2
  snapshot "$dir" > "$work/now.txt"
  cmp -s "$work/now.txt" "$work/previous.txt" || cmp -s "$work/now.txt" "$work/new.txt" ||
    fail "$what: neither set: $(diff "$work/previous.txt" "$work/now.txt" | head -20)"
}

# The previous set beside the user's own entries, one of them named like a staging
# directory; the new set is what a whole run of seed 2 leaves there.
prepared=$work/prepared
full_set 1 --out "$prepared" > /dev/null
echo "notes" > "$prepared/notes.txt"
mkdir "$prepared/.orbex-run-mine"
echo "mine" > "$prepared/.orbex-run-mine/keep.txt"
snapshot "$prepared" > "$work/previous.txt"
cp -a "$prepared" "$work/whole"
full_set 2 --out "$work/whole" > /dev/null
snapshot "$work/whole" > "$work/new.txt"
cmp -s "$work/previous.txt" "$work/new.txt" && fail "the two sets are the same"

# Kill the swap before each of its renames, the recovery before each of its renames,
# then let a third run clear up.
swap_renames=0
for ((swap_kill = 1; ; ++swap_kill)); do
  rm -rf "$work/killed"
  cp -a "$prepared" "$work/killed"
  at_rename "$swap_kill" KILL full_set 2 --out "$work/killed"
  if [ "$status" -eq 0 ]; then break; fi
  test "$status" -eq 137 || fail "swap killed at rename $swap_kill: exit $status: $(cat "$work/error.txt")"
  swap_renames=$swap_kill
  for ((recovery_kill = 1; ; ++recovery_kill)); do
    what="swap killed at rename $swap_kill, recovery at rename $recovery_kill"
    rm -rf "$work/out"
    cp -a "$work/killed" "$work/out"
    at_rename "$recovery_kill" KILL recovering_run --out "$work/out"
    test "$status" -eq 137 || test "$status" -eq 1 || fail "$what: exit $status: $(cat "$work/error.txt")"
    completed=$status
    status=0
    recovering_run --out "$work/out" > /dev/null 2> "$work/error.txt" || status=$?
    test "$status" -eq 1 || fail "$what, third run: exit $status: $(cat "$work/error.txt")"
    grep -q "^orbex_host: --generate CRAM=8: no block named CRAM (no block there takes data)$" "$work/error.txt" ||
      fail "$what, third run: $(cat "$work/error.txt")"
    check_one_set "$what" "$work/out"
    if [ "$completed" -eq 1 ]; then break; fi
  done
done
# The swap moves four entries aside, four in, and renames its folders: far more than one step.
test "$swap_renames" -ge 4 || fail "the swap was interrupted at $swap_renames renames only"

# Stop signals at each rename of the swap: it finishes, and so does the run.
signals=(TERM INT HUP)
for ((n = 1; n <= swap_renames; ++n)); do
  signal=${signals[n % 3]}
  rm -rf "$work/out"
  cp -a "$prepared" "$work/out"
  at_rename "$n" "$signal" full_set 2 --out "$work/out"
  test "$status" -eq 0 || fail "SIG$signal at swap rename $n: exit $status: $(cat "$work/error.txt")"
  snapshot "$work/out" | cmp -s - "$work/new.txt" || fail "SIG$signal at swap rename $n: not the new set"
done

# Stop signals at each rename of a recovery: the previous set is back first, then the
# run ends by the signal, leaving no staging directory of its own.
for ((swap_kill = 1; swap_kill <= swap_renames; ++swap_kill)); do
  rm -rf "$work/killed"
  cp -a "$prepared" "$work/killed"
  at_rename "$swap_kill" KILL full_set 2 --out "$work/killed"
  for ((n = 1; ; ++n)); do
    signal=${signals[n % 3]}
    what="swap killed at rename $swap_kill, SIG$signal at recovery rename $n"
    rm -rf "$work/out"
    cp -a "$work/killed" "$work/out"
    at_rename "$n" "$signal" recovering_run --out "$work/out"
    if [ "$status" -eq 1 ]; then break; fi
    test "$status" -eq $((128 + $(kill -l "$signal"))) || fail "$what: exit $status: $(cat "$work/error.txt")"
    check_one_set "$what" "$work/out"
  done
done
echo "host output set interrupted: ok"
