#!/bin/bash
# Times a headless install of the benchmark corpus against tar unpacking the
# same files, in one run on the same machine.
#
# Why this shape: an install is not just decoding. It creates every folder and
# file through the OS/2 layer (case-insensitive lookup, no way out of a
# drive), stamps OS/2 times and attributes and writes the installation log. The
# fair peer is tar unpacking the same tree from a gzip or xz file: what a user
# would otherwise wait for. Each figure is the minimum and median of RUNS
# whole-process runs (default 5) with the page cache warm, the target tree
# removed before each run and not timed.
#
# Usage: bench/install_bench.sh [BUILD_DIR] [RUNS] [EARLIER_STUB]
#   BUILD_DIR default: build-rel, configured as Release and built here when its
#   binaries are missing. EARLIER_STUB: a quivox stub of an earlier version,
#   timed in the same rounds (before/after figures from one run).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-rel}
runs=${2:-5}
earlier=${3:-}
if [[ ! -x $build/quivox || ! -x $build/quivox-pack ]]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quivox quivox-pack -j2 >/dev/null
fi
pack=$build/quivox-pack
work=$build/install-bench
rm -rf "$work"
mkdir -p "$work/product/package1/USERDIR/corpus"/{doc,include,lib}

# The corpus, chosen like bench/run.sh's: text and binaries from this machine
# in sorted order up to fixed budgets, plus the sample product's own files.
corpus=$work/product/package1/USERDIR/corpus
cp -r "$src/sample/zova/package0" "$work/product/"
cp -r "$src/sample/zova/package1/." "$work/product/package1/"
take() {  # take DEST BUDGET_BYTES < sorted file list
  local dest=$1 budget=$2 total=0 n=0
  while IFS= read -r f; do
    local size
    size=$(stat -c %s "$f")
    (( total + size > budget )) && continue
    n=$((n + 1))
    # Files go into a few folders per hundred, as a product tree would.
    mkdir -p "$dest/$((n / 100))"
    cp "$f" "$dest/$((n / 100))/$(printf %05d $n)_$(basename "$f")"
    total=$((total + size))
  done
}
find /usr/share/doc -type f ! -name '*.gz' -size +2k | LC_ALL=C sort | take "$corpus/doc" 12000000
find /usr/include -type f -name '*.h' -size +1k | LC_ALL=C sort | take "$corpus/include" 14000000
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size +100k | LC_ALL=C sort |
  take "$corpus/lib" 36000000
cp "$src/sample/zova/product.ini" "$work/product/product.ini"
"$pack" build "$work/product/product.ini" --stub "$build/quivox" -o "$work/installer" >/dev/null
if [[ -n $earlier ]]; then
  "$pack" build "$work/product/product.ini" --stub "$earlier" -o "$work/installer-earlier" >/dev/null
fi

# The same files as one tar, compressed the way such files are shipped.
tar --sort=name --owner=0 --group=0 -cf "$work/corpus.tar" -C "$work/product/package1/USERDIR" corpus
gzip -9 -c "$work/corpus.tar" > "$work/corpus.tar.gz"
xz -6 -T1 -c "$work/corpus.tar" > "$work/corpus.tar.xz"

"$pack" machine "$work/machine-template" --free-mb 4000 >/dev/null
files=$(find "$corpus" -type f | wc -l)
bytes=$(du -sb "$corpus" | cut -f1)

# One timed run of a command after a reset that is not timed; prints seconds.
timed() {  # timed RESET_COMMAND COMMAND...
  eval "$1"
  local start end
  start=$(date +%s%N)
  "${@:2}" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" | awk '{ printf "%.3f\n", $1 / 1e6 }'
}
stats() {  # minimum and median of the numbers on stdin
  sort -n | awk '{ v[NR] = $1 } END { printf "%s %s\n", v[1], v[int((NR + 1) / 2)] }'
}
reset_machine='rm -rf "$work/machine" && cp -a "$work/machine-template" "$work/machine"'
reset_tar='rm -rf "$work/tar-out" && mkdir "$work/tar-out"'
export QUIVOX_UI=headless QUIVOX_OPERATOR=$src/sample/zova/demo-operator.txt
export QUIVOX_MACHINE=$work/machine/machine.ini

declare -A result
for round in $(seq 0 "$runs"); do  # round 0 warms the page cache and is dropped
  if [[ -n $earlier ]]; then e=$(timed "$reset_machine" "$work/installer-earlier"); fi
  i=$(timed "$reset_machine" "$work/installer")
  g=$(timed "$reset_tar" tar xzf "$work/corpus.tar.gz" -C "$work/tar-out")
  x=$(timed "$reset_tar" tar xJf "$work/corpus.tar.xz" -C "$work/tar-out")
  if (( round > 0 )); then
    result[install]+="$i"$'\n'
    [[ -n $earlier ]] && result[earlier]+="$e"$'\n'
    result[gz]+="$g"$'\n'
    result[xz]+="$x"$'\n'
  fi
done
installed=$(find "$work/machine/c/ZOVA/corpus" -type f | wc -l)
if (( installed != files )); then
  echo "install incomplete: $installed of $files files" >&2
  exit 1
fi

read -r imin imed <<<"$(printf %s "${result[install]}" | stats)"
read -r gmin gmed <<<"$(printf %s "${result[gz]}" | stats)"
read -r xmin xmed <<<"$(printf %s "${result[xz]}" | stats)"
echo "corpus: $files files, $bytes bytes; $runs runs each, wall seconds (min / median)"
printf '%-28s %8s %8s %10s\n' "" min median "median/tgz"
printf '%-28s %8s %8s %10.2f\n' "headless install" "$imin" "$imed" "$(echo "$imed / $gmed" | bc -l)"
if [[ -n $earlier ]]; then
  read -r emin emed <<<"$(printf %s "${result[earlier]}" | stats)"
  printf '%-28s %8s %8s %10.2f\n' "headless install, earlier" "$emin" "$emed" \
    "$(echo "$emed / $gmed" | bc -l)"
fi
printf '%-28s %8s %8s %10.2f\n' "tar xzf (gzip -9)" "$gmin" "$gmed" 1
printf '%-28s %8s %8s %10.2f\n' "tar xJf (xz -6)" "$xmin" "$xmed" "$(echo "$xmed / $gmed" | bc -l)"
