#!/usr/bin/env bash
# One copy per user whatever the runtime folder, with two unprivileged users made here: user A runs
# Tockel while user B has prepared the runtime folder against it (a /tmp/runtime-A of B's with
# XDG_RUNTIME_DIR unset, B's lock file or B's link in a shared 1777 folder, a link in place of the
# lock). In each case a second start of A's ends at once leaving one copy, "--about" reaches that
# copy, B's own copy runs beside it, nothing of B's is touched, and "--exit" ends A's copy.
# Arguments: the application folder and a fresh database. Needs root (to make the users), useradd
# and runuser; skips with 77 without them.
set -u
appdir="$1"
freshdb="$2"
source "$(dirname "$0")/lib.sh"

[ "$(id -u)" -eq 0 ] || { echo "SKIP: making test users needs root"; exit 77; }
command -v useradd >/dev/null && command -v runuser >/dev/null \
  || { echo "SKIP: useradd or runuser is missing"; exit 77; }

userA=tockel-e2e-a
userB=tockel-e2e-b
for u in "$userA" "$userB"; do
  id -u "$u" >/dev/null 2>&1 \
    || useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$u" \
    || { echo "SKIP: cannot make the user $u"; exit 77; }
done
display=":61"
lockName="irgendwaseinmaliges-$display.lock"

e2e_begin
chmod 755 "$work"
# Qt makes /tmp/runtime-USER when XDG_RUNTIME_DIR is not set.
cleanup() {
  e2e_cleanup
  rm -rf "/tmp/runtime-$userA" "/tmp/runtime-$userB"
}
trap cleanup EXIT

# LeakSanitizer's suppressions, where the users can read them.
supp=$(printf '%s' "${LSAN_OPTIONS:-}" | tr ':' '\n' | sed -n 's/^suppressions=//p')
lsan=""
if [ -n "$supp" ] && [ -r "$supp" ]; then
  cp "$supp" "$work/lsan.supp"
  chmod 644 "$work/lsan.supp"
  lsan="suppressions=$work/lsan.supp:print_suppressions=0"
fi
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
chmod 644 "$work/asound.conf"

# A fresh home with its own application folder for user $1, at $work/$1.
make_home() {
  local home="$work/$1"
  rm -rf "$home"
  mkdir -p "$home/config"
  cp -r "$appdir" "$home/Tockel"
  rm -f "$home/Tockel/cfg.ini" "$home/Tockel/tmp.bmp"
  cp "$freshdb" "$home/Tockel/DB1.MDB"
  chown -R "$1:$1" "$home"
  chmod 700 "$home"
}

# The command that runs the program as user $1 with the runtime folder $2 ("unset" for none), in
# the array cmd; the program's arguments follow.
user_command() {
  local user="$1" runtime="$2" home="$work/$1"
  shift 2
  local vars=(HOME="$home" PATH=/usr/bin:/bin USER="$user" LOGNAME="$user" DISPLAY="$display"
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$home/config" ALSA_CONFIG_PATH="$work/asound.conf"
    PULSE_SERVER=unix:/nonexistent LSAN_OPTIONS="$lsan" ASAN_OPTIONS="${ASAN_OPTIONS:-}")
  [ "$runtime" != unset ] && vars+=(XDG_RUNTIME_DIR="$runtime")
  cmd=(runuser -u "$user" -- env -i "${vars[@]}" "$home/Tockel/Tockel" "$@")
}
# Runs it and waits: user, runtime folder, log, arguments.
as_user() {
  local log="$3"
  user_command "$1" "$2" "${@:4}"
  "${cmd[@]}" >>"$log" 2>&1
}
# Starts it in the background (runuser ends the program when it is sent SIGTERM): user, runtime
# folder, log. Its pid in $started.
start_as() {
  user_command "$1" "$2"
  "${cmd[@]}" >>"$3" 2>&1 &
  started=$!
  pids+=($started)
}
# Waits for the end of a pid, at most $2 seconds, ending it after that; its code in $rc.
finish() {
  wait_end "$1" "$2" || kill "$1" 2>/dev/null
  wait "$1"
  rc=$?
}

copies() { pgrep -u "$1" -fc "^$work/$1/Tockel/Tockel" 2>/dev/null || true; }
wait_socket() { # user seconds: the socket in the user's private cache folder
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    compgen -G "$work/$1/.cache/tockel/*.socket" >/dev/null && return 0
    sleep 0.2
  done
  return 1
}
mode_of() { stat -c %a "$1" 2>/dev/null; }

# One case: $1 its name, $2 A's runtime folder ("unset" for none), $3 B's runtime folder, $4 a file
# of B's that must stay as it is (or "").
cases=0
run_case() {
  local name="$1" runtimeA="$2" runtimeB="$3" keep="$4" before="" first other
  local failedBefore=$failed log
  cases=$((cases + 1))
  log="$work/case$cases"
  [ -n "$keep" ] && before=$(stat -c '%U %s %Y %F' "$keep")
  start_as "$userA" "$runtimeA" "$log-a.log"
  first=$started
  check "$name: A's copy listens in A's private cache folder" 'wait_socket "$userA" 60'
  check "$name: that folder has mode 700" '[ "$(mode_of "$work/$userA/.cache/tockel")" = 700 ]'
  start_as "$userA" "$runtimeA" "$log-a2.log"
  check "$name: A's second start ends" 'wait_end $started 30'
  finish $started 0
  check "$name: A's second start exits 0" '[ "$rc" -eq 0 ]'
  check "$name: A runs exactly one copy" '[ "$(copies "$userA")" -eq 1 ]'
  as_user "$userA" "$runtimeA" "$log-a2.log" --about
  rc=$?
  check "$name: --about reaches A's running copy" '[ "$rc" -eq 0 ]'
  check "$name: still exactly one copy of A's" '[ "$(copies "$userA")" -eq 1 ]'
  start_as "$userB" "$runtimeB" "$log-b.log"
  other=$started
  check "$name: B's own copy runs beside it" 'wait_socket "$userB" 60 && [ "$(copies "$userB")" -eq 1 ]'
  [ -n "$keep" ] && check "$name: B's file is untouched" '[ "$(stat -c "%U %s %Y %F" "$keep")" = "$before" ]'
  as_user "$userA" "$runtimeA" "$log-a2.log" --exit
  check "$name: --exit ends A's copy" 'wait_end $first 20'
  finish $first 5
  check "$name: A's copy exits 0" '[ "$rc" -eq 0 ]'
  check "$name: A's socket is gone" '! compgen -G "$work/$userA/.cache/tockel/*.socket" >/dev/null'
  as_user "$userB" "$runtimeB" "$log-b.log" --exit
  finish $other 20
  # Whatever is left of either user's copies ends before the next case.
  for p in $(pgrep -u "$userA,$userB" 2>/dev/null); do kill -KILL "$p" 2>/dev/null; done
  if [ "$failed" -gt "$failedBefore" ]; then
    for f in "$log"-*.log; do echo "--- $name: ${f##*-}"; cat "$f"; done
  fi
}

# 1. XDG_RUNTIME_DIR unset, and /tmp/runtime-A made by B.
make_home "$userA"
make_home "$userB"
rm -rf "/tmp/runtime-$userA"
runuser -u "$userB" -- mkdir -m 700 "/tmp/runtime-$userA"
run_case "unset runtime folder, /tmp/runtime-A of B's" unset unset "/tmp/runtime-$userA"
rm -rf "/tmp/runtime-$userA"

# 2. A shared 1777 runtime folder where B made the lock file first.
make_home "$userA"
make_home "$userB"
shared="$work/shared"
mkdir -m 1777 "$shared"
chmod 1777 "$shared"
runuser -u "$userB" -- sh -c 'umask 077; : >"$1"' sh "$shared/$lockName"
run_case "1777 runtime folder, lock file of B's" "$shared" "$shared" "$shared/$lockName"
rm -rf "$shared"

# 3. A link of B's in place of the lock in a shared 1777 folder.
make_home "$userA"
make_home "$userB"
mkdir -m 1777 "$shared"
chmod 1777 "$shared"
runuser -u "$userB" -- sh -c 'umask 077; : >"$1"; ln -s "$1" "$2"' sh "$work/$userB/target" \
  "$shared/$lockName"
run_case "1777 runtime folder, link of B's in place of the lock" "$shared" "$shared" "$work/$userB/target"
rm -rf "$shared"

# 4. A link in place of the lock in A's own runtime folder.
make_home "$userA"
make_home "$userB"
own="$work/$userA/run"
mkdir -m 700 "$own"
: >"$work/target"
ln -s "$work/target" "$own/$lockName"
chown -h "$userA:$userA" "$own" "$own/$lockName"
run_case "own runtime folder, link in place of the lock" "$own" unset "$work/target"

e2e_end
