#!/usr/bin/env bash
# Builds everything and runs the tests: plain, then ASan+UBSan, then TSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

run_suite() {  # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The GUI tests start their own Xvfb; every other test runs the installer
  # without a display, whatever desktop this script is started from.
  env -u DISPLAY ctest --test-dir "$dir" -j "$jobs" --output-on-failure
  # ctest runs each test in a process of its own, which hides state that one
  # test leaves behind for the next: run every binary whole, in a shuffled
  # order (plain and ASan builds; under TSan it would double the longest stage).
  [ "${SHUFFLED:-1}" = 1 ] || return 0
  local seed=$((RANDOM % 10000 + 1)) bin
  for bin in "$dir"/*_tests; do
    env -u DISPLAY "$bin" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$bin.shuffled.log" 2>&1 ||
      { tail -50 "$bin.shuffled.log"; echo "$bin failed in one process (seed $seed)"; return 1; }
  done
}

run_suite build
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  run_suite build-asan -DQUIVOX_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
TSAN_OPTIONS=halt_on_error=1 SHUFFLED=0 run_suite build-tsan -DQUIVOX_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug
[ -x scripts/fuzz-smoke.sh ] && bash scripts/fuzz-smoke.sh
echo "all test suites passed"
