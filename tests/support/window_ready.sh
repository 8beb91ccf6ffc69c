# Sourced by the window scripts: qhost's "ready" answer (host/qhost/widget_dump.h) for a shell. Start qhost
# with QHOST_WIDGET_DUMP="$ready_dump"; after input, await_ready before looking at or acting on what it led
# to, in place of a sleep that is too short on a loaded machine and too long elsewhere. ready_end removes
# the files.
ready_folder=$(mktemp -d "${TMPDIR:-/tmp}/quill-ready.XXXXXX") || exit 90
ready_dump=$ready_folder/widgets
ready_asked=0

# Waits until qhost has taken every event sent before and its windows stand still: 0 once it says so, 1 when
# it did not within $1 seconds (60 by default) or the process $ready_pid (when set) ended.
await_ready() {
  local limit=${1:-60} line next
  ready_asked=$((ready_asked + 1))
  echo "$ready_asked" >"$ready_dump.ready.tmp" && mv -f "$ready_dump.ready.tmp" "$ready_dump.ready"
  local end=$((SECONDS + limit))
  while [ $SECONDS -le $end ]; do
    line=
    if [ -r "$ready_dump" ]; then
      while IFS= read -r next; do line=$next; done <"$ready_dump"
    fi
    if [[ $line =~ ^ready$'\t'([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -ge "$ready_asked" ]; then
      return 0
    fi
    if [ -n "${ready_pid:-}" ] && ! kill -0 "$ready_pid" 2>/dev/null; then
      return 1
    fi
    sleep 0.02
  done
  echo "await_ready: no answer within $limit s" >&2
  return 1
}

# The first visible X window named exactly $1 (an extended regular expression), waiting at most $2 seconds
# (60 by default): its id, or 1 when it did not come or $ready_pid ended.
await_window() {
  local id end=$((SECONDS + ${2:-60}))
  while [ $SECONDS -le $end ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    if [ -n "${ready_pid:-}" ] && ! kill -0 "$ready_pid" 2>/dev/null; then
      return 1
    fi
    sleep 0.1
  done
  return 1
}

# Gives the window $1 the keyboard and waits (at most $2 seconds, 30 by default) until the X server says it
# has it: without a window manager a focus asked for before the window is mapped is lost, so it is asked
# again.
await_focus() {
  local end=$((SECONDS + ${2:-30}))
  while [ $SECONDS -le $end ]; do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    xdotool windowfocus "$1" 2>/dev/null
    sleep 0.1
  done
  return 1
}

# Waits (at most $1 seconds, 60 by default) until the process $ready_pid has ended.
await_end() {
  local end=$((SECONDS + ${1:-60}))
  while [ $SECONDS -le $end ]; do
    kill -0 "$ready_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

ready_end() { rm -rf "$ready_folder"; }
