# Read by script_form_window.sh: presses on the first list's second row, drags it onto the second list and
# lets go, takes a picture of the window, then clicks OK.
# the first list's second row (Left 8, Top 8, a 2-pixel frame, rows 16 high), pressed
xdotool mousemove --window "$window" 60 34 mousedown 1
await_ready
# the pressed mouse moves a little (the drag starts), across the gap, then into the second list (Left 170)
for at in "66 36" "160 40" "220 50" "230 60"; do
  xdotool mousemove --window "$window" $at
  await_ready
done
xdotool mouseup 1
await_ready
import -window "$window" "$shot"
# OK (Left 235, Top 185, 75 x 25)
xdotool mousemove --window "$window" 272 197 click 1
