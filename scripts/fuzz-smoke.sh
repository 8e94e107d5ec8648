#!/usr/bin/env bash
# Short fuzz run of every target (the long runs are done by hand:
# FUZZ_SECONDS=600 bash scripts/fuzz-smoke.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUIVOX_FUZZ=ON \
  -DQUIVOX_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
for bin in build-fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus=build-fuzz/corpus/$name; mkdir -p "$corpus"
  seeds=fuzz/seeds/$name; [ -d "$seeds" ] || seeds=
  # A target may make its own seeds from our writers: "<target> --make-seeds DIR".
  if grep -q -- '--make-seeds' "fuzz/$name.cc"; then "$bin" --make-seeds "$corpus" >/dev/null; fi
  echo "fuzzing $name for ${seconds}s"
  "$bin" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    "$corpus" $seeds $( [ -d fuzz/regressions/$name ] && echo fuzz/regressions/$name ) 2>&1 | tail -n 3
done
