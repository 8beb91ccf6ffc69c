# Read by script_form_window.sh: the form painted, takes a picture of the window, then clicks OK.
import -window "$window" "$shot"
# OK (Left 195, Top 85, 75 x 25)
xdotool mousemove --window "$window" 232 97 click 1
