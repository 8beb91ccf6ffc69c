#!/usr/bin/env bash
# Runs a script form in qhost's windowed host (on the X server of the caller's DISPLAY) and acts on its
# window as a person would: ACTIONS, a shell file read here with $window and $shot set, clicks, types or
# drags, waiting after each until qhost has taken it (await_ready, tests/support/window_ready.sh), takes the
# window's picture and ends the form. Then waits for qhost to end.
# Exit code: qhost's (99: the window never came or never took input).
# Usage: script_form_window.sh QHOST SCRIPT TITLE ACTIONS SCREENSHOT OUTPUT
set -u
qhost=$1 script=$2 title=$3 actions=$4 shot=$5 out=$6
. "$(dirname "$0")/../support/window_ready.sh"
QHOST_WIDGET_DUMP=$ready_dump "$qhost" script "$script" >"$out" 2>&1 &
pid=$!
ready_pid=$pid
stop() {
  kill "$pid" 2>/dev/null
  wait "$pid"
  ready_end
  exit 99
}
window=$(await_window "$title") || stop
await_focus "$window" || stop
await_ready || stop
. "$actions"
await_end 60 || kill "$pid" 2>/dev/null
ready_end
wait "$pid"
