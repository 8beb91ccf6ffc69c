#!/usr/bin/env bash
# Drives one of qhost's windows with the mouse and the keys (on the X server of the caller's DISPLAY, with no
# window manager: windows sit where qhost puts them) and exits with qhost's exit code once the window closed:
# 97 when an action's window never came or never went or qhost stopped answering (it is killed), 98 when qhost
# was still running after the last action (it is killed), 99 when the main window never came.
# Usage: option_rows_mouse.sh QHOST OUTPUT SHOTS VERB TITLE ARGUMENTS -- ACTION...
# (ARGUMENTS: one word, qhost's arguments after VERB separated by blanks)
# Actions, one word each, coordinates relative to the window named TITLE unless said otherwise:
#   click:X:Y  dclick:X:Y  rclick:X:Y   a click (double, right) of the mouse
#   drag:X1:Y1:X2:Y2                   the left button held from one point to the other
#   key:KEY[:KEY...]                   keys as xdotool names them (Return, Escape, space, Tab, F2, ctrl+a...)
#   type:TEXT                          typed
#   on:WINDOW                          later coordinates relative to the window named WINDOW (waits for it
#                                      and its keyboard focus); on: alone goes back to TITLE
#   gone:WINDOW                        waits until no window named WINDOW shows
#   geometry:WINDOW                    prints "geometry WINDOW X Y WIDTH HEIGHT" (waits for it)
#   windows                            prints "window ID X Y WIDTH HEIGHT" for each window qhost shows
#   shot:NAME                          a picture of the screen as SHOTS/NAME.png
# After each action the script waits until qhost says it has taken it (tests/support/window_ready.sh).
set -u
qhost=$1 out=$2 shots=$3 verb=$4 title=$5 arguments=$6
shift 6
[ "${1:-}" = "--" ] && shift
. "$(dirname "$0")/../support/window_ready.sh"
# shellcheck disable=SC2086
QHOST_WIDGET_DUMP=$ready_dump "$qhost" "$verb" $arguments >"$out" 2>&1 &
pid=$!
ready_pid=$pid

# The id of the visible window named exactly $1.
find_window() { await_window "^$1\$"; }

origin() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  ox=$X oy=$Y
}

stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  ready_end
  exit "$1"
}

# Waits until qhost has taken what was sent. One that ended has nothing more to take (the last action ends
# it); one that still runs but did not answer is given up at once, rather than waited for again after every
# action left.
settle() {
  await_ready && return
  kill -0 "$pid" 2>/dev/null || return
  echo "qhost did not answer after: $action"
  stop 97
}

main=$(find_window "$title") || stop 99
origin "$main"
# A first move, so that the pointer's first event does not come with a click.
xdotool mousemove $((ox + 1)) $((oy + 1))
await_focus "$main"
await_ready || stop 99

# Each action is one xdotool run, and qhost is waited for after it: input meant for a window that is about to
# open would go to the window under it, and a look at the screen would come before what the action did.
batch=()
flush() {
  [ ${#batch[@]} -eq 0 ] && return
  xdotool "${batch[@]}"
  batch=()
  settle
}
step() {
  batch+=("$@")
  flush
}

for action in "$@"; do
  IFS=: read -r kind a b c d <<<"$action"
  echo "action $action"
  case $kind in
    click) step mousemove $((ox + a)) $((oy + b)) click 1 ;;
    dclick) step mousemove $((ox + a)) $((oy + b)) click --repeat 2 --delay 60 1 ;;
    rclick) step mousemove $((ox + a)) $((oy + b)) click 3 ;;
    drag)
      batch+=(mousemove $((ox + a)) $((oy + b)) mousedown 1 sleep 0.1)
      for i in 1 2 3 4 5 6 7 8; do
        batch+=(mousemove $((ox + a + (c - a) * i / 8)) $((oy + b + (d - b) * i / 8)) sleep 0.03)
      done
      step mouseup 1 ;;
    # Keys and text take every word after them: they end an xdotool run.
    key)
      IFS=: read -r -a keys <<<"${action#key:}"
      step key --delay 60 "${keys[@]}" ;;
    type)
      step type --delay 40 -- "${action#type:}" ;;
    *)
      flush
      kill -0 "$pid" 2>/dev/null || break
      case $kind in
        on)
          if [ -z "$a" ]; then
            origin "$main"
          else
            w=$(find_window "$a") || stop 97
            await_focus "$w"
            settle
            origin "$w"
          fi ;;
        gone)
          end=$((SECONDS + 60))
          while [ -n "$(xdotool search --onlyvisible --name "^$a\$" 2>/dev/null)" ]; do
            [ $SECONDS -le $end ] || stop 97
            sleep 0.1
          done
          settle ;;
        geometry)
          w=$(find_window "$a") || stop 97
          eval "$(xdotool getwindowgeometry --shell "$w")"
          echo "geometry $a $X $Y $WIDTH $HEIGHT" ;;
        windows)
          for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            echo "window $w $X $Y $WIDTH $HEIGHT"
          done ;;
        shot) import -window root "$shots/$a.png" ;;
      esac ;;
  esac
done
flush

if ! await_end 60; then
  echo "still running"
  stop 98
fi
ready_end
wait "$pid"
