#!/usr/bin/env bash
# Runs a script form in qhost's windowed host (on the X server of the caller's DISPLAY) as a person uses it:
# clicks into its edit and types, clicks a list item, takes a picture of the window, then clicks OK.
# Exit code: qhost's (99: the window never came).
# Usage: script_form_window.sh QHOST SCRIPT SCREENSHOT OUTPUT
set -u
qhost=$1 script=$2 shot=$3 out=$4
"$qhost" script "$script" >"$out" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Typing events" | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 99
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
# the edit (Left 8, Top 8, 200 x 21), typed at
xdotool mousemove --window "$window" 60 18 click 1
sleep 0.3
xdotool type --window "$window" --delay 80 "abc"
sleep 0.3
# the list's second row (Top 40, a 2-pixel frame, rows 16 high)
xdotool mousemove --window "$window" 60 66 click 1
sleep 0.5
import -window "$window" "$shot"
# OK (Left 215, Top 165, 75 x 25)
xdotool mousemove --window "$window" 252 177 click 1
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid"
