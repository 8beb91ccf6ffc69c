#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb) and exits with the command's exit code; 90 when the server
# did not start. Usage: private_display.sh [-s SERVER_ARGUMENTS] COMMAND [ARGUMENT...]
#
# In place of xvfb-run for the window tests, which it failed in two ways under load: its clean-up ran in a
# dash EXIT trap, and the SIGUSR1 that Xvfb sends at every server reset (the last client gone) turned a
# successful `rm` into the command's own non-zero status there ("problem while cleaning up temporary
# directory", exit 5); and -a picked a display number by looking for lock files, so two runs could take the
# same one. Here Xvfb picks a free display itself (-displayfd) and says so once it accepts connections, its
# signals are ignored, and the cookie lives in a folder of this run alone. The server never resets: by default
# it does whenever its last client leaves (each xdotool run that looks for a window), and a client connecting
# during the reset was refused ("could not connect to display") on a loaded machine.
set -u
server_arguments="-screen 0 1280x1024x24"
if [ "${1:-}" = -s ]; then
  server_arguments=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: private_display.sh [-s SERVER_ARGUMENTS] COMMAND [ARGUMENT...]" >&2
  exit 2
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/quill-display.XXXXXX") || exit 90
server=
end() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap end EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
# Xvfb started with SIGUSR1 ignored sends it to its parent at every reset; the display number tells us more.
trap '' USR1

auth=$folder/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server takes every cookie of its file whatever display the entry names; clients look up their own
# display's entry, added once the number is known.
xauth -q -f "$auth" add :0 . "$cookie" 2>/dev/null || exit 90
mkfifo "$folder/ready" || exit 90
# shellcheck disable=SC2086
Xvfb -displayfd 3 $server_arguments -noreset -nolisten tcp -auth "$auth" 3>"$folder/ready" >"$folder/server.log" 2>&1 &
server=$!
# The read ends with the number, or with nothing when the server dies before it listens.
display=
read -r -t 120 display <"$folder/ready"
if ! [[ $display =~ ^[0-9]+$ ]]; then
  echo "private_display.sh: Xvfb did not start:" >&2
  tail -n 5 "$folder/server.log" >&2
  exit 90
fi
xauth -q -f "$auth" add ":$display" . "$cookie" 2>/dev/null || exit 90

DISPLAY=:$display XAUTHORITY=$auth "$@"
