#!/usr/bin/env bash
# Runs one of qhost's option windows (on the X server of the caller's DISPLAY), takes a picture of the screen
# once the window shows, presses one key and exits with qhost's exit code (99: the window never came).
# Usage: project_options_window.sh QHOST PROJECT KEY SCREENSHOT OUTPUT [VERB [TITLE [ARGUMENT...]]]
# (the ARGUMENTs follow the project on qhost's command line)
set -u
qhost=$1 project=$2 key=$3 shot=$4 out=$5 verb=${6:-project-options} title=${7:-Options for Project}
commands=$(mktemp)
{
  printf '%q ' "$qhost" "$verb" "$project" "${@:8}"
  printf '>%q 2>&1\n' "$out"
} >"$commands"
"$(dirname "$0")/window_block.sh" "$commands" "$title" "$key" "$shot"
status=$?
rm -f "$commands"
exit $status
