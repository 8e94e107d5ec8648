#!/usr/bin/env bash
# The main job: build the installer stub and the packager, pack the sample
# product "Kelvaro ZOVA Graphics", make a sample OS/2 machine and install the
# product on it headless (licence accepted, express installation, progress,
# completion; sample/zova/demo-operator.txt plays the user), then show what
# the installation left behind: files, log, CONFIG.SYS changes, desktop.
# With a reachable X display the real graphical wizard opens instead and a
# person installs by clicking.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${QUIVOX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quivox quivox-pack

demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo"

echo
echo "== packing the sample product"
"$build/quivox-pack" build sample/zova/product.ini --stub "$build/quivox" -o "$demo/zova-install"

echo
echo "== making a sample OS/2 machine (Warp 4 FixPak 5, boot drive C:, 200 MB free)"
"$build/quivox-pack" machine "$demo/machine" --os2 4 --fixpak 5 --free-mb 200 --ftp no
# The command processor that runs the product's setup.cmd.
printf '[programs]\ncommand-processor = %s\n' "$PWD/sample/cmd/cmd.sh" >>"$demo/machine/machine.ini"
cp "$demo/machine/c/CONFIG.SYS" "$demo/CONFIG.SYS.before"

set +e
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1; then
  # A display is there: the real wizard opens and a person clicks through it.
  echo
  echo "== running the installer on display $DISPLAY: click through the wizard"
  QUIVOX_UI=gui QUIVOX_MACHINE="$(realpath "$demo/machine/machine.ini")" "$demo/zova-install"
  status=$?
else
  echo
  echo "== running the installer headless"
  QUIVOX_MACHINE="$(realpath "$demo/machine/machine.ini")" \
  QUIVOX_OPERATOR="$PWD/sample/zova/demo-operator.txt" \
    "$demo/zova-install"
  status=$?
fi
set -e
echo "installer exit code: $status"

echo
echo "== what is on drive C: now"
(cd "$demo/machine/c" && find . -type f | sed 's|^\./||' | sort)
log="$demo/machine/c/OS2/INSTALL/QXINST.LOG"
if [ -f "$log" ]; then
  echo
  echo "== installation log"
  cat "$log"
fi
echo
echo "== CONFIG.SYS changes"
diff "$demo/CONFIG.SYS.before" "$demo/machine/c/CONFIG.SYS" || true
echo
if [ -f "$demo/machine/cmd.log" ]; then
  echo "== the post-install script (command processor transcript)"
  cat "$demo/machine/cmd.log"
  echo
fi
echo "== desktop objects"
"$build/quivox-pack" desktop "$demo/machine/machine.ini"
exit "$status"
