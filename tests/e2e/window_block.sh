#!/usr/bin/env bash
# Runs a file of shell commands that opens a window (on the caller's DISPLAY), waits for a window whose name
# holds TITLE, takes a picture of the screen, presses KEY in it and exits with the commands' exit code (99:
# no window came). Usage: window_block.sh COMMANDS TITLE KEY SCREENSHOT
set -u
commands=$1 title=$2 key=$3 shot=$4
bash "$commands" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 99
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
import -window root "$shot"
# Under load the first key can reach the window before it takes input: press again while it runs. KEY may
# be several keys, separated by blanks ("Tab space Return").
for _ in $(seq 12); do
  # shellcheck disable=SC2086
  xdotool key --window "$window" $key 2>/dev/null || xdotool key $key
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break 2
    sleep 0.1
  done
done
wait "$pid"
