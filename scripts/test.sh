#!/usr/bin/env bash
# Builds everything and runs every test: first an optimised build, then one with the address
# and undefined-behaviour sanitizers, then the file readers' fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== Checking the formatting (.clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

echo "== Building (preset dev)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
echo "== Testing (preset dev)"
ctest --preset dev | tee build/ctest-dev.log

echo "== Building (preset dev-asan)"
cmake --preset dev-asan >/dev/null
cmake --build --preset dev-asan -j"$jobs"
echo "== Testing (preset dev-asan)"
ctest --preset dev-asan | tee build/ctest-dev-asan.log

echo "== Fuzzing the checkpoint and session readers"
bash scripts/fuzz.sh "${QUENLOR_FUZZ_SECONDS:-30}"

# One closing tally: both test runs and the two fuzz targets (a failure stopped the script).
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' build/ctest-dev.log build/ctest-dev-asan.log |
  awk '{ n += $1 } END { print n + 2 }')
echo "tests: $total passed, 0 failed"
