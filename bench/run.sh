#!/bin/bash
# Builds the benchmark, assembles the corpus and prints every figure side by
# side. Usage: bench/run.sh [BUILD_DIR]   (default: build-bench)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DQUIVOX_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ace_bench -j2 >/dev/null
bench=$build/ace_bench
work=$build/bench-work
rm -rf "$work"
mkdir -p "$work/corpus/sample" "$work/corpus/doc" "$work/corpus/include" "$work/corpus/lib"

# The corpus: the sample product's files, then text and binaries from this
# machine in sorted order up to fixed budgets (about 20 MB text, 36 MB code).
cp -r "$src/sample/zova/package0" "$src/sample/zova/package1" "$work/corpus/sample/"
take() {  # take DEST BUDGET_BYTES < sorted file list
  local dest=$1 budget=$2 total=0 n=0
  while IFS= read -r f; do
    local size
    size=$(stat -c %s "$f")
    (( total + size > budget )) && continue
    n=$((n + 1))
    cp "$f" "$dest/$(printf %05d $n)_$(basename "$f")"
    total=$((total + size))
  done
}
find /usr/share/doc -type f ! -name '*.gz' -size +2k | LC_ALL=C sort | take "$work/corpus/doc" 10000000
find /usr/include -type f -name '*.h' -size +4k | LC_ALL=C sort | take "$work/corpus/include" 10000000
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size +100k | LC_ALL=C sort |
  take "$work/corpus/lib" 36000000

tar --sort=name --owner=0 --group=0 --mtime=@0 -cf "$work/corpus.tar" -C "$work/corpus" .
gzip -9 -c "$work/corpus.tar" > "$work/corpus.tar.gz"
xz -9 -T1 -c "$work/corpus.tar" > "$work/corpus.tar.xz"
zstd -q -19 --long -c "$work/corpus.tar" > "$work/corpus.tar.zst"

"$bench" compress "$work/corpus" "$work/corpus.ace" > "$work/compress.txt"
"$bench" decode "$work/corpus.ace" "$work/corpus.tar.gz" > "$work/decode.txt"
peak=$( { /usr/bin/time -f %M "$bench" extract "$work/corpus.ace" >/dev/null; } 2>&1 | tail -1)
idle=$( { /usr/bin/time -f %M "$bench" idle; } 2>&1 | tail -1)

val() { awk -v k="$1" '$1 == k { print $2 }' "$work"/compress.txt "$work"/decode.txt; }
input=$(val input_bytes)
size() { stat -c %s "$1"; }
ace=$(size "$work/corpus.ace")
gz=$(size "$work/corpus.tar.gz")
echo "corpus: $input bytes in $(val entries) entries (tar: $(size "$work/corpus.tar"))"
printf '%-28s %12s %8s\n' "compressed size" bytes "vs gzip"
for row in "quivox ace (solid, default) $ace" "gzip -9 $gz" "xz -9 $(size "$work/corpus.tar.xz")" \
           "zstd -19 --long $(size "$work/corpus.tar.zst")"; do
  name=${row% *}
  bytes=${row##* }
  printf '%-28s %12s %7.1f%%\n' "$name" "$bytes" "$(echo "100 * $bytes / $gz - 100" | bc -l)"
done
echo "compression speed (ours, default level): $(val compress_mb_s) MB/s"
echo "decoding, MB/s of output: ours $(val ace_decode_mb_s), zlib $(val zlib_inflate_mb_s), libdeflate $(val libdeflate_mb_s)"
echo "decode ratio ours/zlib: $(echo "$(val ace_decode_mb_s) / $(val zlib_inflate_mb_s)" | bc -l | cut -c1-4)"
echo "extraction peak RSS: ${peak} KiB, idle process: ${idle} KiB, extraction beyond idle: $((peak - idle)) KiB"
