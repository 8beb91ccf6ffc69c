# Read by script_form_window.sh: the PDF reader's warning answered as a person answers it. The mouse ticks
# "Don't show this again" where the window shows the box (qhost's widget dump gives its place on the screen),
# a picture is taken, then the mouse clicks OK.
centre() {
  awk -F'\t' -v class="$1" '$1 == "widget" && $3 == class { print $5 + int($7 / 2), $6 + int($8 / 2); exit }' \
    "$ready_dump"
}
read -r x y <<<"$(centre QCheckBox)"
[ -n "${y:-}" ] || stop
xdotool mousemove "$x" "$y" click 1
await_ready || stop
import -window "$window" "$shot"
read -r x y <<<"$(centre QPushButton)"
[ -n "${y:-}" ] || stop
xdotool mousemove "$x" "$y" click 1
