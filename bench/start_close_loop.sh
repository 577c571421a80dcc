#!/usr/bin/env bash
# Starts the program again and again, by hand (not a test): each start logs
# in silently on a temporary program folder with a private MariaDB server,
# waits for the main window's first painting, keeps the window for a while
# watching that the program is still there, then closes it (by turns the
# session-end signal SIGTERM and the close message 1234 of a sibling
# program) and records how it ended. Meant for the sanitizer build, to catch
# a start that ends by itself.
#
#   bench/start_close_loop.sh [-n STARTS] [-k KEEP_SECONDS] [-b BUILD] [-o LOGDIR] [-x]
#
# -b: build folder with the program and tests/shell/window_message_sender
#     (default build/test); -x: under Xvfb instead of offscreen.
# The log folder keeps each start's standard output and error and a
# summary.tsv: start, how it ended, exit code, seconds to the window.
# It needs nothing beyond scripts/setup; when gdb is installed, a start that
# shows no window has the stacks of its threads kept as well.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(dirname "$HERE")"
STARTS=50
KEEP=10
BUILD="$ROOT/build/test"
LOG=""
XVFB=0
while getopts "n:k:b:o:x" opt; do
  case "$opt" in
    n) STARTS="$OPTARG" ;;
    k) KEEP="$OPTARG" ;;
    b) BUILD="$(realpath "$OPTARG")" ;;
    o) LOG="$(realpath -m "$OPTARG")" ;;
    x) XVFB=1 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
PROGRAM="$BUILD/src/app/quorvic"
PROGRAM_EXE="$(realpath "$PROGRAM" 2>/dev/null)"
SENDER="$BUILD/tests/shell/window_message_sender"
[ -x "$PROGRAM" ] || { echo "no program at $PROGRAM" >&2; exit 2; }
[ -x "$SENDER" ] || { echo "no message sender at $SENDER: every start is closed by SIGTERM" >&2; SENDER=""; }

WORK="$(mktemp -d /tmp/quorvic-loop.XXXXXX)"
[ -n "$LOG" ] || LOG="$WORK/log"
mkdir -p "$LOG" "$WORK/home/system" "$WORK/run" "$WORK/config"
chmod 700 "$WORK/run"
DATADIR="$WORK/mariadb"
PORT="$("$ROOT/scripts/db" port)"
XPID=""
# Whether PID is still this script's child running the file EXE. The number
# of a child that has ended is free for any other process: it is looked at
# again before each wait and each signal.
own_child() { # PID EXE
  local stat state ppid
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  read -r state ppid _ <<<"${stat##*) }"
  [ "$ppid" = "$$" ] && [ "$state" != Z ] && [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$2" ]
}
# Sends SIGNAL to PID only when it is this script's child running EXE, through
# a handle taken before it is looked at (a pidfd): the signal never reaches
# a process that took the number after the child ended.
signal_child() { # SIGNAL PID EXE
  /usr/bin/python3 - "$1" "$2" "$3" "$$" <<'PY'
import os, signal, sys
sig, pid, exe, parent = getattr(signal, sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
try:
    handle = os.pidfd_open(pid)
except OSError:
    sys.exit(1)
try:
    with open(f"/proc/{pid}/stat") as f:
        state, ppid = f.read().rsplit(") ", 1)[1].split()[:2]
    if ppid != parent or state == "Z" or os.readlink(f"/proc/{pid}/exe") != exe:
        sys.exit(1)
    signal.pidfd_send_signal(handle, sig)
except OSError:
    sys.exit(1)
finally:
    os.close(handle)
PY
}
# Milliseconds since the epoch, and a count of them as seconds.
now_ms() { date +%s%3N; }
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
cleanup() {
  "$ROOT/scripts/db" stop "$DATADIR" >/dev/null 2>&1
  [ -n "$XPID" ] && signal_child SIGTERM "$XPID" "$XVFB_EXE"
  rm -rf "$WORK/mariadb" "$WORK/home" "$WORK/run" "$WORK/config"
}
trap cleanup EXIT
"$ROOT/scripts/db" start "$DATADIR" "$PORT" >/dev/null || exit 1
"$ROOT/scripts/db" create "$DATADIR" qvr qvr_loop 'loop%pw' >/dev/null || exit 1

cat >"$WORK/home/system/__MYSQL_CONNECT.inf" <<INF
Server=127.0.0.1
Port=$PORT
Database=qvr
User_Name=qvr_loop
Password=loop%pw
INF
# Saved credentials with "save the password": each start logs in silently.
printf '[USER_INFO]\r\nuser_id=admin\r\nuser_pwd=quillmop\r\nshow_save_pwd=1\r\n' >"$WORK/home/system/address.ini"

export QUORVIC_HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config"
export QUORVIC_REPORT_SHOWN=1 QTWEBENGINE_DISABLE_SANDBOX=1
export QUORVIC_BROWSER_ENGINE="$BUILD/src/app/libquorvic_browser.so"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
if [ "$XVFB" -eq 1 ]; then
  for n in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  XVFB_EXE="$(realpath "$(command -v Xvfb)")"
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  export DISPLAY=":$n"
  unset QT_QPA_PLATFORM
  sleep 1
else
  export QT_QPA_PLATFORM=offscreen
fi

echo "logs in $LOG ($STARTS starts, ${KEEP}s each)"
printf 'start\tending\texit\tshown_s\n' >"$LOG/summary.tsv"
for i in $(seq 1 "$STARTS"); do
  out="$LOG/start$i.out"
  err="$LOG/start$i.err"
  begin=$(now_ms)
  "$PROGRAM" >"$out" 2>"$err" &
  pid=$!
  shown=""
  ending=""
  # Up to 120 s for the window (the sanitizer build is slow to start).
  for _ in $(seq 1 1200); do
    if grep -q "main window shown" "$out" 2>/dev/null; then
      shown=$(($(now_ms) - begin))
      break
    fi
    own_child "$pid" "$PROGRAM_EXE" || break
    sleep 0.1
  done
  if [ -z "$shown" ]; then
    if own_child "$pid" "$PROGRAM_EXE"; then
      ending="no window"
      # Where it waits, for the log.
      if command -v gdb >/dev/null 2>&1; then
        gdb -p "$pid" -batch -ex "thread apply all bt 30" >"$LOG/start$i.stacks" 2>&1
      fi
      signal_child SIGKILL "$pid" "$PROGRAM_EXE"
    else
      ending="ended before the window"
    fi
  else
    # The window stays; the program must stay with it.
    end_at=$(($(now_ms) + KEEP * 1000))
    while [ "$(now_ms)" -lt "$end_at" ]; do
      if ! own_child "$pid" "$PROGRAM_EXE"; then
        ending="ended by itself after $(seconds $(($(now_ms) - begin - shown)))s"
        break
      fi
      sleep 0.2
    done
    if [ -z "$ending" ]; then
      if [ $((i % 2)) -eq 0 ] || [ -z "$SENDER" ]; then
        ending="closed by SIGTERM"
        signal_child SIGTERM "$pid" "$PROGRAM_EXE" || ending="ended before SIGTERM"
      else
        ending="closed by message 1234"
        "$SENDER" 1234 >>"$err" 2>&1 || ending="message 1234 not delivered"
      fi
      for _ in $(seq 1 600); do own_child "$pid" "$PROGRAM_EXE" || break; sleep 0.1; done
      if own_child "$pid" "$PROGRAM_EXE"; then
        ending="$ending, did not end in 60s"
        signal_child SIGKILL "$pid" "$PROGRAM_EXE"
      fi
    fi
  fi
  wait "$pid"
  code=$?
  printf '%s\t%s\t%s\t%s\n' "$i" "$ending" "$code" "${shown:+$(seconds "$shown")}" >>"$LOG/summary.tsv"
  flag=""
  { [ "$code" -ne 0 ] || [ -s "$err" ]; } && flag="  (see $err)"
  echo "start $i: $ending, exit $code$flag"
done
echo
echo "endings:"; cut -f2,3 "$LOG/summary.tsv" | tail -n +2 | sort | uniq -c
