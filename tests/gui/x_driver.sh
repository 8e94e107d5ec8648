# Real X input for the graphical wizard, sourced by the GUI tests and by
# scripts/screenshots.sh. The installer runs with QUIVOX_GUI_TRACE=$TRACE and
# writes, for every window it shows, the screen rectangle of each control as
# read back from its widget; these helpers wait for windows and click or type
# at those places with xdotool. Needs DISPLAY and TRACE.

# Starts Xvfb on a free display and exports DISPLAY; XVFB_PID for the caller.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local number
  read -r -t 10 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
}

windows_shown() {
  local n
  n=$(grep -c '^window ' "$TRACE" 2>/dev/null) || true
  echo "${n:-0}"
}

# Waits until the trace names `count` windows, the last of them `id`.
wait_window() {  # count id
  local i
  for i in $(seq 400); do
    if [ "$(windows_shown)" -ge "$1" ] &&
       [ "$(grep '^window ' "$TRACE" | sed -n "${1}p" | cut -d' ' -f2)" = "$2" ]; then
      sleep 0.2  # the first paint
      return 0
    fi
    sleep 0.05
  done
  echo "no window $2 as window number $1; trace:" >&2
  grep '^window ' "$TRACE" >&2 || true
  return 1
}

# "x y w h" of a control in the newest window with that id.
rect_of() {  # window-id control-id
  awk -v w="$1" -v c="$2" '$1 == "window" || $1 == "update" { cur = ($2 == w) }
    cur && $1 == "control" && $2 == c { r = $4 " " $5 " " $6 " " $7 } END { print r }' "$TRACE"
}

click() {  # window-id control-id
  local x y w h
  read -r x y w h <<<"$(rect_of "$1" "$2")"
  [ -n "$h" ] || { echo "no control $2 in window $1" >&2; return 1; }
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.1
}

# The close box at the right end of a title bar (32771 is the title bar id).
click_close() {  # window-id
  local x y w h
  read -r x y w h <<<"$(rect_of "$1" 32771)"
  xdotool mousemove $((x + w - h / 2)) $((y + h / 2)) click 1
  sleep 0.1
}

key() {  # xdotool key names, sent to the window under the pointer
  xdotool key "$@"
  sleep 0.1
}

# Puts the pointer over a window, which gives it the keyboard under Xvfb.
point_at() {  # window-id
  local x y w h
  read -r x y w h <<<"$(awk -v w="$1" '$1 == "window" && $2 == w { r = $4 " " $5 " " $6 " " $7 } END { print r }' "$TRACE")"
  xdotool mousemove $((x + w / 2)) $((y + h - 4))
  sleep 0.1
}

# Waits for the n-th window and prints its id.
next_window() {  # n
  local i
  for i in $(seq 400); do
    if [ "$(windows_shown)" -ge "$1" ]; then
      sleep 0.2
      grep '^window ' "$TRACE" | sed -n "${1}p" | cut -d' ' -f2
      return 0
    fi
    sleep 0.05
  done
  echo "no window number $1" >&2
  return 1
}

# After the run: the setup script's note comes first when the machine has no
# command processor; OK it, then the last page.
finish_run() {  # n: number of the next window
  if [ "$(next_window "$1")" = 0 ]; then
    click 0 1
    wait_window $(($1 + 1)) 341
  else
    wait_window "$1" 341
  fi
}
