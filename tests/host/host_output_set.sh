#!/usr/bin/env bash
# The sample host's outputs form one set (bitstream.bin, blocks.txt, sectors/, expected/):
# a run puts a whole set in place, or leaves the previous one as it was, with no
# temporaries, whether it fails, is stopped or meets another host in the same directory.
set -euo pipefail
host=$1
samples=$2
work=$(mktemp -d)
full_disk=$work/full
cleanup() {
  # Every file system a case mounted under the work directory, innermost first.
  awk -v work="$work" 'index($2, work "/") == 1 {print $2}' /proc/self/mounts | sort -r |
    while read -r mounted; do umount "$mounted"; done
  chmod -R u+rwX "$work" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }
family=$samples/talvik_family_devdb.ddb
device=$samples/tk_minichip.ddb
# A whole set; a different seed gives different sector images, so a mix would show.
full_set() {
  local seed=$1
  shift
  "$@" --quiet --family "$family" --device "$device" --sector-cram "SECTOR_ARRAY@$seed"
}
# Every path under a directory with the hash of every file.
snapshot() {
  (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2)
}
entries() { (cd "$1" && ls -A | LC_ALL=C sort | tr '\n' ' '); }
whole_set="bitstream.bin blocks.txt expected sectors "
# A run that must fail: exit 1, a message matching $2, and the set of $3 untouched.
expect_failure() {
  local what=$1 message=$2 out=$3 status=0
  shift 3
  # Standard error goes through a pipe: a file-size limit on the run must not cut the
  # description check's warnings and the message after them.
  { "$@" 2>&1 > /dev/null || status=$?; echo "$status" > "$work/status.txt"; } | cat > "$work/error.txt"
  status=$(cat "$work/status.txt")
  test "$status" -eq 1 || fail "$what: exit $status"
  grep -q -- "$message" "$work/error.txt" || fail "$what: message '$(cat "$work/error.txt")', wanted '$message'"
  snapshot "$out" | cmp -s - "$work/previous.txt" || fail "$what: the previous set changed"
  test "$(entries "$out")" = "$whole_set" || fail "$what: left $(entries "$out")"
}

out=$work/out
full_set 1 "$host" --out "$out" > /dev/null
test "$(entries "$out")" = "$whole_set" || fail "first run left $(entries "$out")"
snapshot "$out" > "$work/previous.txt"

# Entries of an earlier run that this run does not make do not stay to look current.
"$host" --quiet --family "$family" --device "$device" --out "$out" > /dev/null
test "$(entries "$out")" = "blocks.txt expected " || fail "a run without sector images left $(entries "$out")"
full_set 1 "$host" --out "$out" > /dev/null
snapshot "$out" | cmp -s - "$work/previous.txt" || fail "the same run twice gave different sets"

# A previous set holding a tree deeper than any fixed limit, part of it read-only, goes
# whole: nothing of it stays in a staging directory.
deep=$out/sectors
for _ in $(seq 300); do deep=$deep/d; done
mkdir -p "$deep"
echo "deep" > "$deep/file.txt"
chmod a-w "$out/sectors/d/d" "$deep"
full_set 1 "$host" --out "$out" > /dev/null
snapshot "$out" | cmp -s - "$work/previous.txt" || fail "over a deep tree: $(entries "$out")"

# An argument the loaded blocks refuse.
expect_failure "bad argument" "^orbex_host: --generate CRAM=8: no block named CRAM" "$out" \
  full_set 2 "$host" --out "$out" --generate CRAM=8

# A previous set that cannot be removed whole (a file system mounted in it) is named,
# after the new set is in place, and so is the staging directory holding it, by the next
# run; once it can go, the next run clears it away.
busy=$work/busy
full_set 1 "$host" --out "$busy" > /dev/null
mkdir "$busy/sectors/mounted"
if mount -t tmpfs orbex_host_test "$busy/sectors/mounted" 2> /dev/null; then
  status=0
  full_set 2 "$host" --out "$busy" > /dev/null 2> "$work/error.txt" || status=$?
  test "$status" -eq 1 || fail "a previous set that cannot go: exit $status"
  grep -qE "^orbex_host: $busy: the new outputs are in place, but the previous ones cannot be removed from $busy/\.orbex-run-[A-Za-z0-9]{6}/retired: Device or resource busy$" \
    "$work/error.txt" || fail "a previous set that cannot go: $(cat "$work/error.txt")"
  status=0
  full_set 2 "$host" --out "$busy" > /dev/null 2> "$work/error.txt" || status=$?
  test "$status" -eq 1 || fail "a staging directory that cannot go: exit $status"
  grep -qE "^orbex_host: $busy: cannot remove $busy/\.orbex-run-[A-Za-z0-9]{6}, the staging directory of an earlier run: Device or resource busy$" \
    "$work/error.txt" || fail "a staging directory that cannot go: $(cat "$work/error.txt")"
  umount "$busy"/.orbex-run-*/retired/sectors/mounted
  full_set 2 "$host" --out "$busy" > /dev/null
  test "$(entries "$busy")" = "$whole_set" || fail "after a previous set that could not go: $(entries "$busy")"
else
  echo "a previous set that cannot be removed: skipped (cannot mount a tmpfs here)"
fi

# Each writer in turn meets the file-size limit: the limit is one byte below its file,
# and every file written before it is smaller. The message names the file and the reason.
for file in blocks.txt sectors/SECTOR_ARRAYX0Y0.txt expected/SECTOR_ARRAYX0Y0/CRAM.img bitstream.bin; do
  limit=$(($(stat -c %s "$out/$file") - 1))
  expect_failure "file-size limit on $file" "^orbex_host: $out/$file: File too large$" "$out" \
    full_set 3 prlimit --fsize="$limit" "$host" --out "$out"
done

# A file that reaches the file-size limit exactly is whole: with the limit at the size of
# the largest file, a run makes the same set as without a limit.
for sectors in "--sector-cram SECTOR_ARRAY@3" ""; do
  rm -rf "$work/unlimited" "$work/at_limit"
  # shellcheck disable=SC2086  # no sector images when empty
  "$host" --quiet --family "$family" --device "$device" $sectors --out "$work/unlimited" > /dev/null
  limit=$(find "$work/unlimited" -type f -printf '%s\n' | sort -n | tail -1)
  status=0
  # shellcheck disable=SC2086
  prlimit --fsize="$limit" "$host" --quiet --family "$family" --device "$device" $sectors --out "$work/at_limit" \
    > /dev/null 2> "$work/error.txt" || status=$?
  test "$status" -eq 0 || fail "a file-size limit of $limit bytes ('$sectors'): exit $status: $(cat "$work/error.txt")"
  diff -r "$work/unlimited" "$work/at_limit" > /dev/null || fail "a file-size limit of $limit bytes: another set"
done

# A full disk: a small file system that holds one set but not a second beside it.
mkdir "$full_disk"
if mount -t tmpfs -o size=48k orbex_host_test "$full_disk" 2> /dev/null; then
  full_set 1 "$host" --out "$full_disk/out" > /dev/null
  snapshot "$full_disk/out" > "$work/previous.txt"
  expect_failure "full disk" "^orbex_host: $full_disk/out/.*: No space left on device$" "$full_disk/out" \
    full_set 4 "$host" --out "$full_disk/out"
  umount "$full_disk"
else
  echo "full disk: skipped (cannot mount a tmpfs here; the file-size limit cases stand in)"
fi
snapshot "$out" > "$work/previous.txt"

# Running out of inodes at each file and folder of a set: the message names it with the
# reason, the sectors' expected-data folders and images included.
mkdir -p "$full_disk"
if mount -t tmpfs -o size=1m,nr_inodes=2 orbex_host_test "$full_disk" 2> /dev/null; then
  umount "$full_disk"
  for ((inodes = 2; ; ++inodes)); do
    mount -t tmpfs -o size=1m,nr_inodes=$inodes orbex_host_test "$full_disk"
    status=0
    full_set 1 "$host" --out "$full_disk/out" > /dev/null 2> "$work/error.txt" || status=$?
    umount "$full_disk"
    if [ "$status" -eq 0 ]; then break; fi
    test "$status" -eq 1 || fail "$inodes inodes: exit $status"
    grep -qE "^orbex_host: $full_disk/out(: cannot make a staging directory in it|/[^:]*): No space left on device$" \
      "$work/error.txt" || fail "$inodes inodes: $(cat "$work/error.txt")"
    grep -qF "$full_disk/out/expected/SECTOR_ARRAYX1Y0/CRAM.img:" "$work/error.txt" && named_image=1
  done
  test "${named_image:-0}" -eq 1 || fail "no run ran out of inodes at a sector's expected image"
else
  echo "out of inodes: skipped (cannot mount a tmpfs here)"
fi

# The library opens every output under its full path: one that passes PATH_MAX is named
# with the reason, whichever file it is. A working directory of the right length puts
# the full path of the file at exactly PATH_MAX bytes; one byte less, and the run works.
path_max=$(getconf PATH_MAX /)
# Enters a new working directory whose absolute path is $1 bytes long.
enter_directory_of_length() {
  local left
  mkdir "$work/long" && cd "$work/long"
  left=$(($1 - ${#PWD}))
  while [ "$left" -gt 0 ]; do
    local part=$((left > 201 ? 200 : left - 1))
    mkdir "$(printf "%${part}s" | tr ' ' a)" && cd "$(printf "%${part}s" | tr ' ' a)"
    left=$(($1 - ${#PWD}))
  done
  test "${#PWD}" -eq "$1" || fail "a working directory of ${#PWD} bytes, wanted $1"
}
staged=/out/.orbex-run-XXXXXX/new/
while IFS='|' read -r file shorter message; do
  (
    enter_directory_of_length $((path_max - ${#staged} - ${#file} - shorter))
    status=0
    full_set 1 "$host" --out out > /dev/null 2> "$work/error.txt" || status=$?
    what="out/$file at $shorter bytes below PATH_MAX"
    if [ -z "$message" ]; then
      test "$status" -eq 0 || fail "$what: exit $status: $(cat "$work/error.txt")"
    else
      test "$status" -eq 1 || fail "$what: exit $status"
      grep -qxF "orbex_host: $message" "$work/error.txt" || fail "$what: $(cat "$work/error.txt")"
    fi
  )
  rm -rf "$work/long"
done << CASES
blocks.txt|0|out/blocks.txt: File name too long
expected/SECTOR_ARRAYX0Y0/CRAM.img|0|out/expected/SECTOR_ARRAYX0Y0/CRAM.img: File name too long
expected/SECTOR_ARRAYX0Y0/CRAM.img|1|
CASES

# Stopped runs and a second host. A stalled host sends its first progress line to a pipe
# that is already full, so it waits there holding the lock, its staging directory made.
set -m  # background jobs keep SIGINT
stall=$work/stall
start_stalled() {
  mkfifo "$stall"
  exec 3<> "$stall"
  dd if=/dev/zero of="$stall" bs=4096 count=1024 oflag=nonblock status=none 2> /dev/null || true
  "$host" --family "$family" --device "$device" "$@" > /dev/null 2> "$stall" &
  stalled=$!
  for _ in $(seq 1000); do
    if compgen -G "$out/.orbex-run-*" > /dev/null; then return 0; fi
    sleep 0.01
  done
  fail "the stalled host never started writing"
}
# Sets `status` to the stalled host's exit status.
finish_stalled() {
  status=0
  wait "$stalled" || status=$?
  exec 3>&-
  rm "$stall"
}
for signal in INT TERM; do
  start_stalled --sector-cram SECTOR_ARRAY@5 --out "$out"
  status=0
  full_set 6 "$host" --out "$out" > /dev/null 2> "$work/error.txt" || status=$?
  test "$status" -eq 1 || fail "second host: exit $status"
  grep -q "^orbex_host: $out: another orbex_host is writing there$" "$work/error.txt" ||
    fail "second host: $(cat "$work/error.txt")"
  kill -s "$signal" "$stalled"
  finish_stalled
  test "$status" -eq $((128 + $(kill -l "$signal"))) || fail "SIG$signal: exit $status"
  snapshot "$out" | cmp -s - "$work/previous.txt" || fail "SIG$signal: the previous set changed"
  test "$(entries "$out")" = "$whole_set" || fail "SIG$signal: left $(entries "$out")"
done

# A stopped run takes away the folders it made for DIR.
kept_out=$out
out=$work/made/by/the/run
start_stalled --out "$out"
kill -s TERM "$stalled"
finish_stalled
test "$status" -eq 143 || fail "stopped in folders it made: exit $status"
test ! -e "$work/made" || fail "a stopped run left $(find "$work/made")"
out=$kept_out

# A run killed outright leaves its staging directory; the next run clears it away.
start_stalled --out "$out"
kill -s KILL "$stalled"
finish_stalled
set +m
full_set 1 "$host" --out "$out" > /dev/null
test "$(entries "$out")" = "$whole_set" || fail "after a killed run: $(entries "$out")"
snapshot "$out" | cmp -s - "$work/previous.txt" || fail "after a killed run: a different set"

# Entries of the user's named like a staging directory are not the host's to clear.
mine=$work/mine
full_set 1 "$host" --out "$mine" > /dev/null
mkdir "$mine/.orbex-run-notes" "$mine/.orbex-run-Ab12Cd"
echo "notes" > "$mine/.orbex-run-notes/notes.txt"
echo "mine" > "$mine/.orbex-run-file"
# What a run killed outright just after making its staging directory leaves: it goes.
mkdir -m 1700 "$mine/.orbex-run-Zz09Yy"
full_set 2 "$host" --out "$mine" > /dev/null
test "$(entries "$mine")" = ".orbex-run-Ab12Cd .orbex-run-file .orbex-run-notes $whole_set" ||
  fail "the user's entries: left $(entries "$mine")"
test "$(cat "$mine/.orbex-run-notes/notes.txt")" = "notes" || fail "the user's notes changed"

# Marked folders that are no staging directories of this user's to recover, in a DIR
# that every user may write in: another user's (root plants them as nobody), one whose
# mark is another user's, one that others may write in, and the user's own with a
# symbolic link or a file where recovery goes through a folder. Each is named and left as
# it is; nothing outside DIR changes, and a run puts its set in place beside them.
shared=$work/shared
victim=$work/victim
full_set 1 "$host" --out "$shared" > /dev/null
chmod 1777 "$shared"
mkdir -p "$victim/sectors"
echo "victim" > "$victim/blocks.txt"
echo "victim" > "$victim/sectors/SECTOR_ARRAYX0Y0.txt"
snapshot "$victim" > "$work/victim.txt"
other=$(id -u nobody 2> /dev/null || echo 65534)
named=()
# name | owner of the folder | owner of its mark | its mode | the state in it | what that is
while IFS='|' read -r name owner mark_owner mode state kind why; do
  if [ "$(id -u)" -ne 0 ] && [ "$owner$mark_owner" != "selfself" ]; then continue; fi
  planted=$shared/$name
  mkdir "$planted"
  printf 'made by orbex_host: its outputs while they are written\n' > "$planted/orbex_host.staging"
  case $kind in
    link) ln -s "$victim" "$planted/$state" ;;
    file) echo "not a folder" > "$planted/$state" ;;
    set) cp -r "$victim" "$planted/$state" ;;
  esac
  if [ "$mark_owner" = other ]; then chown -h "$other" "$planted/orbex_host.staging"; fi
  if [ "$owner" = other ]; then chown -hR "$other" "$planted"; fi
  chmod "$mode" "$planted"
  named+=("orbex_host: $planted: left as it is, not a staging directory of this user's: ${why//USER/$other}")
done << CASES
.orbex-run-Other1|other|other|1700|aside|link|it belongs to user USER
.orbex-run-Other2|other|other|1700|moving|link|it belongs to user USER
.orbex-run-Other3|other|other|1700|restoring|link|it belongs to user USER
.orbex-run-Other4|other|other|1700|aside|set|it belongs to user USER
.orbex-run-Mark01|self|other|1700|aside|set|its orbex_host.staging belongs to user USER
.orbex-run-Open01|self|self|1777|aside|set|others may write in it
.orbex-run-Link01|self|self|1700|aside|link|aside in it is a symbolic link
.orbex-run-Link02|self|self|1700|moving|link|moving in it is a symbolic link
.orbex-run-Link03|self|self|1700|restoring|link|restoring in it is a symbolic link
.orbex-run-File01|self|self|1700|in-place|file|in-place in it is not a folder
CASES
snapshot "$shared" > "$work/shared.txt"
for seed in 2 3; do
  status=0
  # A run that fails on an argument after its recovery, then one that puts its set in place.
  extra=()
  if [ "$seed" -eq 2 ]; then extra=(--generate CRAM=8); fi
  full_set "$seed" "$host" --out "$shared" "${extra[@]}" > /dev/null 2> "$work/error.txt" || status=$?
  test "$status" -eq $((seed == 2 ? 1 : 0)) || fail "planted folders, seed $seed: exit $status: $(cat "$work/error.txt")"
  snapshot "$victim" | cmp -s - "$work/victim.txt" || fail "planted folders, seed $seed: the folder outside DIR changed"
  for line in "${named[@]}"; do
    grep -qxF "$line" "$work/error.txt" || fail "planted folders, seed $seed: not '$line' in: $(cat "$work/error.txt")"
  done
done
snapshot "$shared" | grep -F "/.orbex-run-" | cmp -s - <(grep -F "/.orbex-run-" "$work/shared.txt") ||
  fail "planted folders: changed"
full_set 3 "$host" --out "$work/seed3" > /dev/null
for entry in $whole_set; do
  diff -r "$work/seed3/$entry" "$shared/$entry" > /dev/null || fail "planted folders: $entry is not the new set's"
done

# A failed run takes away the folders it made for DIR, and only those; a dangling
# symbolic link on the way to DIR is named as one.
mkdir "$work/kept"
ln -s "$work/missing" "$work/dangling"
while IFS='|' read -r dir message; do
  status=0
  full_set 2 "$host" --out "$dir" --generate CRAM=8 > /dev/null 2> "$work/error.txt" || status=$?
  test "$status" -eq 1 || fail "--out $dir: exit $status"
  grep -qxF "orbex_host: $message" "$work/error.txt" || fail "--out $dir: $(cat "$work/error.txt")"
  test ! -e "$work/made" || fail "--out $dir: left $(find "$work/made")"
  test "$(entries "$work/kept")" = "" || fail "--out $dir: left $(entries "$work/kept") in kept/"
  test ! -e "$work/missing" || fail "--out $dir: made the link's target"
done << CASES
$work/made/a/b|--generate CRAM=8: no block named CRAM (no block there takes data)
$work/made//a/./b/|--generate CRAM=8: no block named CRAM (no block there takes data)
$work/kept/a/b|--generate CRAM=8: no block named CRAM (no block there takes data)
$work/dangling|$work/dangling: cannot make the output directory: a symbolic link to $work/missing, which does not exist
$work/dangling/out|$work/dangling/out: cannot make the output directory: $work/dangling is a symbolic link to $work/missing, which does not exist
CASES

# Permissions: root runs these as nobody, whom they bind.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id nobody > /dev/null 2>&1 || ! command -v setpriv > /dev/null; then
    echo "permission cases: skipped (no unprivileged user to run them as)"
    echo "host output set: ok"
    exit 0
  fi
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
chmod 755 "$work"
user_host=$host
if [ ${#as_user[@]} -gt 0 ]; then
  # The build and source trees may lie where only root can enter (a fresh clone in a
  # private temporary folder): the unprivileged runs get their own copies of the host,
  # its library and the sample descriptions.
  mkdir "$work/nobody"
  cp "$host" "$work/nobody/orbex_host"
  library=$(ldd "$host" | awk '/liborbex\.so/ {print $1, $3; exit}')
  cp -L "${library#* }" "$work/nobody/${library%% *}"
  cp -r "$samples" "$work/nobody/devices"
  chmod -R a+rX "$work/nobody"
  user_host=$work/nobody/orbex_host
  as_user+=(env "LD_LIBRARY_PATH=$work/nobody")
  family=$work/nobody/devices/talvik_family_devdb.ddb
  device=$work/nobody/devices/tk_minichip.ddb
fi
mkdir "$work/perm"
if [ "$(id -u)" -eq 0 ]; then chown nobody "$work/perm"; fi
out=$work/perm/out
full_set 1 "${as_user[@]}" "$user_host" --out "$out" > /dev/null
# A read-only sectors/ of the previous run no longer keeps the new dumps out.
chmod -R a-w "$out/sectors"
full_set 8 "${as_user[@]}" "$user_host" --out "$out" > /dev/null
test "$(entries "$out")" = "$whole_set" || fail "over a read-only sectors/: left $(entries "$out")"
full_set 8 "$host" --out "$work/seed8" > /dev/null
diff -r "$work/seed8" "$out" > /dev/null || fail "over a read-only sectors/: not the new set"
# An output directory that takes no new entries: nothing can be staged.
snapshot "$out" > "$work/previous.txt"
chmod a-w "$out"
expect_failure "read-only output directory" \
  "^orbex_host: $out: cannot make a staging directory in it: Permission denied$" "$out" \
  full_set 9 "${as_user[@]}" "$user_host" --out "$out"
echo "host output set: ok"
