#!/usr/bin/env bash
# The sample host interrupted at each step that changes the file system: a run killed
# outright while it stages, swaps the sets or removes its staging directory, then the
# next run killed at each step of recovering from that (putting the previous set back,
# removing the dead run's staging directory), then a third run. DIR always ends holding
# exactly the previous set or exactly the new one, with the user's own entries, and no
# staging directory. A stop signal that comes once the swap has begun lets it finish and
# the host exits with 0; one during a recovery waits for the previous set to be back, and
# the host then ends by it. A library loaded ahead of the host raises the signal at a
# chosen call (signal_at_file_call.c).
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
# Runs the rest with signal $2 raised at file call number $1; sets `status`.
at_call() {
  local n=$1 signal=$2
  shift 2
  status=0
  ORBEX_TEST_SIGNAL_AT_CALL=$n ORBEX_TEST_SIGNAL=$(kill -l "$signal") LD_PRELOAD=$shim \
    "$@" > /dev/null 2> "$work/error.txt" || status=$?
}
# Runs the rest with file call number $1 failing with errno $2 instead of being made;
# sets `status`.
fail_call() {
  local n=$1 error=$2
  shift 2
  status=0
  ORBEX_TEST_SIGNAL_AT_CALL=$n ORBEX_TEST_FAIL_ERRNO=$error LD_PRELOAD=$shim "$@" > /dev/null 2> "$work/error.txt" ||
    status=$?
}
# errno | its text, for calls that fail (Linux numbers).
errors=("5|Input/output error" "28|No space left on device" "13|Permission denied")
# The failed run's message ends with the reason of the call that failed.
check_reason() {
  local what=$1 text=$2
  head -n 1 "$work/error.txt" | grep -q -- ": $text\$" || fail "$what: $(cat "$work/error.txt")"
}
# The host's staging directories in a directory.
staging_dirs() { (cd "$1" && find . -maxdepth 1 -name '.orbex-run-??????' -printf '%f\n' | LC_ALL=C sort); }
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

# Kill the run before each of its file calls; for each state that leaves, kill the next
# run before each call of its recovery, then let a third run clear up. The recovery is
# over once the dead run's staging directory is gone: later calls are the recovering
# run's own, and the failed run's clean-up is tried on its own below.
run_calls=0
for ((run_kill = 1; ; ++run_kill)); do
  rm -rf "$work/killed"
  cp -a "$prepared" "$work/killed"
  at_call "$run_kill" KILL full_set 2 --out "$work/killed"
  if [ "$status" -eq 0 ]; then break; fi
  test "$status" -eq 137 || fail "run killed at call $run_kill: exit $status: $(cat "$work/error.txt")"
  run_calls=$run_kill
  dead=$(staging_dirs "$work/killed")
  for ((recovery_kill = 1; ; ++recovery_kill)); do
    what="run killed at call $run_kill, recovery at call $recovery_kill"
    rm -rf "$work/out"
    cp -a "$work/killed" "$work/out"
    at_call "$recovery_kill" KILL recovering_run --out "$work/out"
    test "$status" -eq 137 || test "$status" -eq 1 || fail "$what: exit $status: $(cat "$work/error.txt")"
    recovered=$status
    if [ -z "$dead" ] || [ ! -e "$work/out/$dead" ]; then recovered=1; fi
    status=0
    recovering_run --out "$work/out" > /dev/null 2> "$work/error.txt" || status=$?
    test "$status" -eq 1 || fail "$what, third run: exit $status: $(cat "$work/error.txt")"
    grep -q "^orbex_host: --generate CRAM=8: no block named CRAM (no block there takes data)$" "$work/error.txt" ||
      fail "$what, third run: $(cat "$work/error.txt")"
    check_one_set "$what" "$work/out"
    if [ "$recovered" -eq 1 ]; then break; fi
  done
done
# Staging, the swap and the removal of the staging directory: far more than a few steps.
test "$run_calls" -ge 20 || fail "the run was interrupted at $run_calls calls only"

signals=(TERM INT HUP)

# A failed run killed at each call of removing its staging directory: the next run
# clears it away. A stop signal there lets the removal finish.
for ((n = 1; ; ++n)); do
  rm -rf "$work/out"
  cp -a "$prepared" "$work/out"
  at_call "$n" KILL recovering_run --out "$work/out"
  completed=$status
  test "$status" -eq 137 || test "$status" -eq 1 || fail "failed run killed at call $n: exit $status"
  status=0
  recovering_run --out "$work/out" > /dev/null 2> "$work/error.txt" || status=$?
  test "$status" -eq 1 || fail "failed run killed at call $n, next run: exit $status: $(cat "$work/error.txt")"
  snapshot "$work/out" | cmp -s - "$work/previous.txt" ||
    fail "failed run killed at call $n: $(snapshot "$work/out" | diff "$work/previous.txt" - | head -20)"
  signal=${signals[n % 3]}
  rm -rf "$work/out"
  cp -a "$prepared" "$work/out"
  at_call "$n" "$signal" recovering_run --out "$work/out"
  test "$status" -eq $((128 + $(kill -l "$signal"))) || test "$status" -eq 1 ||
    fail "failed run, SIG$signal at call $n: exit $status: $(cat "$work/error.txt")"
  snapshot "$work/out" | cmp -s - "$work/previous.txt" ||
    fail "failed run, SIG$signal at call $n: $(snapshot "$work/out" | diff "$work/previous.txt" - | head -20)"
  if [ "$completed" -eq 1 ]; then break; fi
done

# Stop signals at each call of a run: one before the swap ends the run by the signal with
# the previous set in place; from the first step of the swap on, the run finishes.
finished_from=0
for ((n = 1; n <= run_calls; ++n)); do
  signal=${signals[n % 3]}
  rm -rf "$work/out"
  cp -a "$prepared" "$work/out"
  at_call "$n" "$signal" full_set 2 --out "$work/out"
  if [ "$status" -eq 0 ]; then
    snapshot "$work/out" | cmp -s - "$work/new.txt" || fail "SIG$signal at call $n: not the new set"
    if [ "$finished_from" -eq 0 ]; then finished_from=$n; fi
  else
    test "$status" -eq $((128 + $(kill -l "$signal"))) || fail "SIG$signal at call $n: exit $status: $(cat "$work/error.txt")"
    test "$finished_from" -eq 0 || fail "SIG$signal at call $n ended the run, though one at call $finished_from did not"
    snapshot "$work/out" | cmp -s - "$work/previous.txt" || fail "SIG$signal at call $n: not the previous set"
  fi
done
# The swap moves four entries aside, four in, and renames its folders: far more than one step.
test "$finished_from" -gt 0 && test $((run_calls - finished_from)) -ge 10 ||
  fail "stop signals from call $finished_from of $run_calls let the run finish"

# A run killed at each call of the swap and after it; each call of the recovery from
# that, in turn:
# - a stop signal there: the previous set is back first, then the run ends by the signal,
#   leaving no staging directory of its own;
# - the call failing: the message names the reason of the call that failed, and a third
#   run leaves one set and no staging directory.
for ((run_kill = finished_from; run_kill <= run_calls; ++run_kill)); do
  rm -rf "$work/killed"
  cp -a "$prepared" "$work/killed"
  at_call "$run_kill" KILL full_set 2 --out "$work/killed"
  dead=$(staging_dirs "$work/killed")
  for ((n = 1; ; ++n)); do
    signal=${signals[n % 3]}
    what="run killed at call $run_kill, SIG$signal at recovery call $n"
    rm -rf "$work/out"
    cp -a "$work/killed" "$work/out"
    at_call "$n" "$signal" recovering_run --out "$work/out"
    if [ "$status" -eq 1 ]; then break; fi
    test "$status" -eq $((128 + $(kill -l "$signal"))) || fail "$what: exit $status: $(cat "$work/error.txt")"
    check_one_set "$what" "$work/out"
    # Past the recovery the calls are the failed run's own, tried above.
    if [ ! -e "$work/out/$dead" ]; then break; fi
  done
  for ((n = 1; ; ++n)); do
    what="run killed at call $run_kill, recovery call $n failing"
    rm -rf "$work/out"
    cp -a "$work/killed" "$work/out"
    fail_call "$n" 5 recovering_run --out "$work/out"
    test "$status" -eq 1 || fail "$what: exit $status: $(cat "$work/error.txt")"
    if [ -z "$dead" ] || [ ! -e "$work/out/$dead" ]; then break; fi
    check_reason "$what" "Input/output error"
    recovering_run --out "$work/out" > /dev/null 2> "$work/error.txt" || true
    check_one_set "$what" "$work/out"
    test -z "$(staging_dirs "$work/out")" || fail "$what: left $(staging_dirs "$work/out")"
  done
done

# Each file call of a run failing once, the errors in turn: a run that exits 0, or that
# says its set is in place, leaves the new set, any other failure the previous one; the
# next run, whatever the failed one left in its staging directory, keeps it so.
for ((n = 1; n <= run_calls; ++n)); do
  for entry in "${errors[n % 3]}"; do
    IFS='|' read -r error text <<< "$entry"
    what="errno $error at call $n"
    rm -rf "$work/out"
    cp -a "$prepared" "$work/out"
    fail_call "$n" "$error" full_set 2 --out "$work/out"
    expected=$work/previous.txt
    if [ "$status" -eq 0 ] || grep -q "^orbex_host: $work/out: the new outputs are in place, but " "$work/error.txt"; then
      expected=$work/new.txt
    fi
    if [ "$status" -ne 0 ]; then
      test "$status" -eq 1 || fail "$what: exit $status: $(cat "$work/error.txt")"
      check_reason "$what" "$text"
    fi
    recovering_run --out "$work/out" > /dev/null 2> "$work/error.txt" || true
    grep -qx "orbex_host: --generate CRAM=8: no block named CRAM (no block there takes data)" "$work/error.txt" ||
      fail "$what, next run: $(cat "$work/error.txt")"
    snapshot "$work/out" | cmp -s - "$expected" ||
      fail "$what, next run: not the set of the failed run: $(snapshot "$work/out" | diff "$expected" - | head -20)"
  done
done
echo "host output set interrupted: ok"
