# An express installation of the sample product by real X input: mouse
# clicks at the controls' places, Tab, Space, arrows and Enter.
# Arguments: installer, machine description, trace file. Needs DISPLAY.
set -euo pipefail
source "$(dirname "$0")/x_driver.sh"
export TRACE=$3
QUIVOX_UI=gui QUIVOX_GUI_TRACE=$TRACE QUIVOX_MACHINE=$2 timeout 90 "$1" &
installer=$!
wait_window 1 0; click 0 1                       # no PCI adapter: OK
wait_window 2 330; point_at 330; key Return      # Enter: the default button, Next
wait_window 3 331; point_at 331; key space       # focus starts on the agreement box
click 331 371
wait_window 4 336; point_at 336
key Down; key Up                                 # arrows move the choice inside the group
key Tab; key shift+Tab                           # and Tab leaves and comes back to it
key Return
wait_window 5 339; click 339 371
wait_window 6 340
finish_run 7; click 341 368; click 341 371
wait "$installer"
