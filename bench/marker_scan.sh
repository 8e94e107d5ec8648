#!/usr/bin/env bash
# Marker search speed: scans a 200 MB file whose only marker sits at its end
# and compares the time with reading the same file once (a plain read loop),
# both in this run and with the file in the page cache.
#   bash bench/marker_scan.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DQUIVOX_BENCH=ON >/dev/null
cmake --build "$build" --target marker_bench
"$build/marker_bench" "${MARKER_BENCH_MB:-200}"
