#!/usr/bin/env bash
# Runs a script form in qhost's windowed host (on the X server of the caller's DISPLAY) and acts on its
# window as a person would: ACTIONS, a shell file read here with $window and $shot set, clicks, types or
# drags, takes the window's picture and ends the form. Then waits for qhost to end.
# Exit code: qhost's (99: the window never came).
# Usage: script_form_window.sh QHOST SCRIPT TITLE ACTIONS SCREENSHOT OUTPUT
set -u
qhost=$1 script=$2 title=$3 actions=$4 shot=$5 out=$6
"$qhost" script "$script" >"$out" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 99
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
. "$actions"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid"
