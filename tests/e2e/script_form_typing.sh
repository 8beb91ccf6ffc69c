# Read by script_form_window.sh: clicks into the edit and types, clicks a list item, takes a picture of the
# window, then clicks OK.
# the edit (Left 8, Top 8, 200 x 21), typed at
xdotool mousemove --window "$window" 60 18 click 1
await_ready
xdotool type --window "$window" --delay 80 "abc"
await_ready
# the list's second row (Top 40, a 2-pixel frame, rows 16 high)
xdotool mousemove --window "$window" 60 66 click 1
await_ready
import -window "$window" "$shot"
# OK (Left 215, Top 165, 75 x 25)
xdotool mousemove --window "$window" 252 177 click 1
