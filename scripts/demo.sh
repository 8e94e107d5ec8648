#!/usr/bin/env bash
# The main job: build the release installer stub and the packager, pack the sample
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
cmake --build "$build" --target quivox-stub quivox-pack

demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo"

echo
echo "== packing the sample product"
"$build/quivox-pack" build sample/zova/product.ini --stub "$build/quivox-stub" -o "$demo/zova-install"

echo "installer: $(stat -c %s "$demo/zova-install") bytes (stub $(stat -c %s "$build/quivox-stub") bytes, stripped)"

echo
echo "== making a sample OS/2 machine (Warp 4 FixPak 5, boot drive C:, 200 MB free)"
"$build/quivox-pack" machine "$demo/machine" --os2 4 --fixpak 5 --free-mb 200 --ftp no
# The command processor that runs the product's setup.cmd. The script comes
# out of the package, so it runs in a bubblewrap sandbox where the whole host
# is read-only except the drive folder and the transcript, with no network.
# Where bubblewrap cannot make a sandbox, the demo says so and runs it with
# the rights of whoever runs the demo.
processor="$PWD/sample/cmd/cmd.sh"
machine_dir="$(realpath "$demo/machine")"
touch "$machine_dir/cmd.log"
if command -v bwrap >/dev/null &&
   bwrap --ro-bind / / --dev /dev --unshare-all --die-with-parent true 2>/dev/null; then
  processor="$machine_dir/cmd-sandboxed.sh"
  cat >"$processor" <<EOF
#!/usr/bin/env bash
exec bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp \\
  --bind "$machine_dir/c" "$machine_dir/c" --bind "$machine_dir/cmd.log" "$machine_dir/cmd.log" \\
  --unshare-all --die-with-parent --new-session \\
  "$PWD/sample/cmd/cmd.sh" "\$@"
EOF
  chmod +x "$processor"
  echo "setup.cmd runs in a bubblewrap sandbox (writable: drive C: and the transcript only)"
else
  echo "NOTE: bubblewrap cannot make a sandbox here; setup.cmd runs with your own rights"
fi
printf '[programs]\ncommand-processor = %s\n' "$processor" >>"$demo/machine/machine.ini"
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
