#!/bin/bash
# What the installation run's check before its first write costs: every
# package decoded in memory with every CRC checked, for the sample product's
# installer and for one 60 MB package (60 files of 1 MB cut from a tar of
# this machine's shared libraries and documentation, in sorted order).
# Usage: bench/verify.sh [BUILD_DIR]   (default: build-bench)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DQUIVOX_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ace_bench quivox quivox-pack -j2 >/dev/null
work=$build/verify-work
rm -rf "$work"
mkdir -p "$work/sixty"

"$build/quivox-pack" build "$src/sample/zova/product.ini" --stub "$build/quivox" -o "$work/installer" >/dev/null
echo "sample product installer:"
"$build/ace_bench" verify "$work/installer"

# tar stops at the cut (SIGPIPE): only split's status counts here.
set +o pipefail
{ find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size +100k
  find /usr/share/doc -type f ! -name '*.gz' -size +2k; } | LC_ALL=C sort |
  tar --sort=name --owner=0 --group=0 --mtime=@0 -cf - -T - 2>/dev/null | head -c 60000000 |
  split -b 1000000 -d -a 2 - "$work/sixty/part"
set -o pipefail
"$build/ace_bench" compress "$work/sixty" "$work/sixty.ace" | grep -E 'input_bytes|ace_bytes'
echo "60 MB package:"
"$build/ace_bench" verify "$work/sixty.ace"
