#!/usr/bin/env bash
# Drives one of qhost's windows with the mouse and the keys (on the X server of the caller's DISPLAY, with no
# window manager: windows sit where qhost puts them) and exits with qhost's exit code once the window closed:
# 97 when an action's window never came or never went, 98 when qhost was still running after the last action
# (it is killed), 99 when the main window never came.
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
#   pause:SECONDS
set -u
qhost=$1 out=$2 shots=$3 verb=$4 title=$5 arguments=$6
shift 6
[ "${1:-}" = "--" ] && shift
# shellcheck disable=SC2086
"$qhost" "$verb" $arguments >"$out" 2>&1 &
pid=$!

# The id of the visible window named exactly $1, waiting at most 20 s for it.
find_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits (at most 2 s) until the window $1 has the keyboard: keys sent before would go to the one before.
await_focus() {
  for _ in $(seq 20); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
}

origin() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  ox=$X oy=$Y
}

stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit "$1"
}

main=$(find_window "$title") || stop 99
origin "$main"
# Events that come before the window takes input are lost: a first move lets it settle.
xdotool mousemove $((ox + 1)) $((oy + 1))
sleep 0.3

# Mouse and key actions in a row go to one xdotool run (a run costs more than the input itself), with a
# short sleep after each: the X server keeps the order of the events, but one meant for a window that is
# about to open goes to the window under it (on: and gone: wait for named windows; pause: for the others).
batch=()
flush() {
  [ ${#batch[@]} -eq 0 ] && return
  xdotool "${batch[@]}"
  batch=()
}
step() { batch+=("$@" sleep 0.12); }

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
      batch+=(key --delay 60 "${keys[@]}")
      flush
      sleep 0.12 ;;
    type)
      batch+=(type --delay 40 -- "${action#type:}")
      flush
      sleep 0.12 ;;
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
            origin "$w"
          fi ;;
        gone)
          for _ in $(seq 100); do
            [ -z "$(xdotool search --onlyvisible --name "^$a\$" 2>/dev/null)" ] && break
            sleep 0.1
          done
          [ -n "$(xdotool search --onlyvisible --name "^$a\$" 2>/dev/null)" ] && stop 97 ;;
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
        pause) sleep "$a" ;;
      esac ;;
  esac
done
flush

for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "still running"
  stop 98
fi
wait "$pid"
