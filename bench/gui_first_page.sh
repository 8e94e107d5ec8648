#!/usr/bin/env bash
# Start of the installer to its first painted page under Xvfb, and the stub's
# size with and without the graphical module. Not a test: prints figures.
# Each run starts the installer, OKs the adapter note, waits for page 330 to
# be painted and closes it; the time is that whole run, an upper bound.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target quivox quivox-pack >/dev/null
source tests/gui/x_driver.sh
start_xvfb
work=$(mktemp -d)
trap 'kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT
"$build/quivox-pack" build sample/zova/product.ini --stub "$build/quivox" -o "$work/installer" >/dev/null
"$build/quivox-pack" machine "$work/machine" --os2 4 --fixpak 5 --free-mb 200 --ftp no >/dev/null
printf 'message *: ok\ndialog 330: close\n' >"$work/operator"
run_best() {  # QUIVOX_UI value: best of 10 whole runs in ms
  local best=999999 i start ms
  for i in $(seq 10); do
    start=$(date +%s%N)
    QUIVOX_UI=$1 QUIVOX_MACHINE=$work/machine/machine.ini QUIVOX_OPERATOR=$work/operator \
      "$work/installer" >/dev/null
    ms=$((($(date +%s%N) - start) / 1000000))
    [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
gui=$(run_best gui)
headless=$(run_best headless)
echo "start to first painted page and out again, best of 10: ${gui} ms under X, ${headless} ms headless"
echo "the graphical presenter's share: $((gui - headless)) ms (goal: whole start to page <= 150 ms)"
strip -o "$work/stub" "$build/quivox"
echo "stub stripped, with the graphical module: $(stat -c %s "$work/stub") bytes"
echo "graphical module stripped (inside the stub): $(stat -c %s "$build/quivox-gui.stripped.so") bytes"
