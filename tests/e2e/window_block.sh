#!/usr/bin/env bash
# Runs a file of shell commands that opens a window (on the caller's DISPLAY), waits for a window whose name
# holds TITLE, takes a picture of the screen, presses KEY in it and exits with the commands' exit code (99:
# no window came). Usage: window_block.sh COMMANDS TITLE KEY SCREENSHOT
set -u
commands=$1 title=$2 key=$3 shot=$4
. "$(dirname "$0")/../support/window_ready.sh"
# The window comes from qhost, which says when it is ready.
QHOST_WIDGET_DUMP=$ready_dump bash "$commands" &
pid=$!
ready_pid=$pid
window=$(await_window "$title")
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  ready_end
  exit 99
fi
await_focus "$window"
await_ready
import -window root "$shot"
# Should the window not answer, the key is pressed again while it runs. KEY may be several keys, separated by blanks ("Tab space Return").
for _ in $(seq 12); do
  # shellcheck disable=SC2086
  xdotool key --window "$window" $key 2>/dev/null || xdotool key $key
  await_end 5 && break
done
ready_end
wait "$pid"
