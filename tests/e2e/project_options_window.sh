#!/usr/bin/env bash
# Runs one of qhost's option windows (on the X server of the caller's DISPLAY), takes a picture of the screen
# once the window shows, presses one key and exits with qhost's exit code (99: the window never came).
# Usage: project_options_window.sh QHOST PROJECT KEY SCREENSHOT OUTPUT [VERB [TITLE [ARGUMENT...]]]
# (the ARGUMENTs follow the project on qhost's command line)
set -u
qhost=$1 project=$2 key=$3 shot=$4 out=$5 verb=${6:-project-options} title=${7:-Options for Project}
"$qhost" "$verb" "$project" "${@:8}" >"$out" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
if [ -z "$window" ]; then
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 99
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
import -window root "$shot"
# Under load the first key can reach the window before it takes input: press again while qhost runs.
for _ in $(seq 12); do
  xdotool key --window "$window" $key 2>/dev/null || xdotool key $key
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break 2
    sleep 0.1
  done
done
wait "$pid"
