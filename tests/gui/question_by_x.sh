# A run that meets the worker's overwrite question: No for the first file,
# All for the rest, answered with the mouse while the page stays live.
# Arguments: installer, machine description, trace file. Needs DISPLAY.
set -euo pipefail
source "$(dirname "$0")/x_driver.sh"
export TRACE=$3
QUIVOX_UI=gui QUIVOX_GUI_TRACE=$TRACE QUIVOX_MACHINE=$2 timeout 90 "$1" &
installer=$!
wait_window 1 0; click 0 1
wait_window 2 330; click 330 371
wait_window 3 331; click 331 361; click 331 371
wait_window 4 336; click 336 371
wait_window 5 339; click 339 371
wait_window 6 340
wait_window 7 269; click 269 266                 # No
wait_window 8 269; click 269 268                 # All
finish_run 9; click 341 371
wait "$installer"
