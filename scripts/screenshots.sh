#!/usr/bin/env bash
# Pictures of the graphical wizard for people: starts Xvfb, installs the
# sample product twice on a sample machine with real X input (the second run
# meets the overwrite question) and writes docs/screenshots/*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${QUIVOX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quivox quivox-pack >/dev/null
work=$(mktemp -d)
out=$root/docs/screenshots
mkdir -p "$out"
source tests/gui/x_driver.sh
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT

"$build/quivox-pack" build sample/zova/product.ini --stub "$build/quivox" -o "$work/installer" >/dev/null
"$build/quivox-pack" machine "$work/machine" --os2 4 --fixpak 5 --free-mb 200 --ftp no >/dev/null
printf '[programs]\ncommand-processor = %s\n' "$root/sample/cmd/cmd.sh" >>"$work/machine/machine.ini"
export QUIVOX_MACHINE=$work/machine/machine.ini
# The first installation, headless, leaves the files the second one meets.
QUIVOX_UI=headless QUIVOX_OPERATOR=$root/sample/zova/demo-operator.txt "$work/installer" >/dev/null || true
find "$work/machine/c/ZOVA" -type f -exec touch -d 2030-01-01 {} +  # newer than the package's

shot() {  # name [window-id]: the whole screen, or one window cut out of it
  local file=$out/$1.png
  if [ -n "${2:-}" ]; then
    local x y w h
    read -r x y w h <<<"$(awk -v w="$2" '$1 == "window" && $2 == w { r = $3 == "box" ? "" : "" ; r = $4 " " $5 " " $6 " " $7 } END { print r }' "$TRACE")"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$file"
  else
    import -window root "$file"
  fi
  # Small files: 64 colours are plenty for grey dialogs and our pictures.
  convert "$file" -colors 64 -strip "PNG8:$file"
}

export TRACE=$work/trace
QUIVOX_UI=gui QUIVOX_GUI_TRACE=$TRACE "$work/installer" >"$work/run.log" 2>&1 &
installer=$!
n=1
wait_window $n 0; shot message-box 0; click 0 1
n=$((n + 1)); wait_window $n 330; shot 330-welcome 330
click 330 359
n=$((n + 1)); wait_window $n 0; sleep 0.3; shot viewer; click_close 0
sleep 0.3
click 330 371
n=$((n + 1)); wait_window $n 331; shot 331-licence 331
click 331 371  # without the agreement: the wizard says so
n=$((n + 1)); wait_window $n 0; shot licence-not-accepted; click 0 1
click 331 361; click 331 371
n=$((n + 1)); wait_window $n 336; shot 336-installation-type 336
click 336 363; click 336 371
n=$((n + 1)); wait_window $n 337; shot 337-destination 337
click 337 371
n=$((n + 1)); wait_window $n 338; shot 338-driver-options 338
click 338 371
n=$((n + 1)); wait_window $n 339; shot 339-ready 339
click 339 371
n=$((n + 1)); wait_window $n 340
n=$((n + 1)); wait_window $n 269; shot overwrite-question
# The page behind the question: move the question aside for a moment.
read -r qx qy _ <<<"$(awk '$1 == "window" && $2 == 269 { r = $4 " " $5 } END { print r }' "$TRACE")"
xdotool mousemove $((qx + 40)) $((qy + 10)) mousedown 1 mousemove 900 700 mouseup 1
sleep 0.3; shot 340-progress 340
xdotool mousemove 900 700 mousedown 1 mousemove $((qx + 40)) $((qy + 10)) mouseup 1
sleep 0.2
click 269 268  # All
n=$((n + 1)); wait_window $n 341; shot 341-completed 341
click 341 368; click 341 371
wait "$installer"
ls -la "$out"
