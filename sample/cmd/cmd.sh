#!/usr/bin/env bash
# A stand-in for the OS/2 command processor on a sample machine: it takes
# "/c "X:\dir\script.cmd" args", finds the script's host file through the
# machine description in QUIVOX_MACHINE, runs a REXX script (one that starts
# with a "/*" comment) with Regina, and keeps a transcript in cmd.log beside
# the machine description. The OS/2 session has no console, so the
# transcript is where a person can read what the script said.
set -u
machine=${QUIVOX_MACHINE:?}
log="$(dirname "$machine")/cmd.log"
args="$*"
echo "CMD $args" >>"$log"
[[ $args =~ ^/[cC][[:space:]]+\"([A-Za-z]):\\([^\"]*)\"[[:space:]]*(.*)$ ]] || {
  echo "  not a /c \"script\" call" >>"$log"; exit 1; }
drive=${BASH_REMATCH[1]^^} rest=${BASH_REMATCH[2]} scriptArgs=${BASH_REMATCH[3]}
folder=$(awk -F'=' -v d="$drive" '
  /^\[/ { inDrives = ($0 ~ /^\[drives\]/) ; next }
  inDrives { k=$1; gsub(/[ \t]/, "", k); if (toupper(k) == d) { v=$2; sub(/^[ \t]+/, "", v); sub(/[ \t]*[;#].*$/, "", v); print v } }' "$machine")
[ -n "$folder" ] || { echo "  no drive $drive:" >>"$log"; exit 1; }
case $folder in /*) ;; *) folder="$(dirname "$machine")/$folder" ;; esac
# Each component is looked up without regard to case, as OS/2 does.
path=$folder
IFS='\' read -r -a parts <<<"$rest"
for part in "${parts[@]}"; do
  [ -n "$part" ] || continue
  match=$(find "$path" -mindepth 1 -maxdepth 1 -iname "$part" -print -quit 2>/dev/null)
  path=${match:-$path/$part}
done
[ -f "$path" ] || { echo "  script not found: $path" >>"$log"; exit 1; }
if head -c 2 "$path" | grep -q '/\*' && command -v rexx >/dev/null; then
  # shellcheck disable=SC2086
  rexx "$path" $scriptArgs >>"$log" 2>&1
  status=$?
else
  echo "  not a REXX script, or no REXX interpreter: not run" >>"$log"
  status=1
fi
echo "  exit $status" >>"$log"
exit "$status"
