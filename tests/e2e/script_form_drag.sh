#!/usr/bin/env bash
# Runs a script form in qhost's windowed host (on the X server of the caller's DISPLAY) as a person drags
# with the mouse: presses on the first list's second row, drags it onto the second list and lets go, takes
# a picture of the window, then clicks OK. Exit code: qhost's (99: the window never came).
# Usage: script_form_drag.sh QHOST SCRIPT SCREENSHOT OUTPUT
set -u
qhost=$1 script=$2 shot=$3 out=$4
"$qhost" script "$script" >"$out" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "Dragging events" | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 99
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
# the first list's second row (Left 8, Top 8, a 2-pixel frame, rows 16 high), pressed
xdotool mousemove --window "$window" 60 34 mousedown 1
sleep 0.3
# the pressed mouse moves a little (the drag starts), across the gap, then into the second list (Left 170)
for at in "66 36" "160 40" "220 50" "230 60"; do
  xdotool mousemove --window "$window" $at
  sleep 0.3
done
xdotool mouseup 1
sleep 0.5
import -window "$window" "$shot"
# OK (Left 235, Top 185, 75 x 25)
xdotool mousemove --window "$window" 272 197 click 1
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid"
