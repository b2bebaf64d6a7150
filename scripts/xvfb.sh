#!/usr/bin/env bash
# Starts a private X display with Xvfb and prints its name (":N"). The caller stops it with
# kill "$XVFB_PID" (the pid is written to the file named by $1, when given).
set -euo pipefail
pidfile="${1:-}"
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" >/dev/null 2>&1 &
pid=$!
read -r -t 20 number <"$fifo" || { rm -f "$fifo"; kill "$pid" 2>/dev/null; echo "Xvfb did not start" >&2; exit 1; }
rm -f "$fifo"
[ -n "$pidfile" ] && echo "$pid" >"$pidfile"
echo ":$number"
