#!/usr/bin/env bash
# Builds the library, its tests and quenlor-run with clang, optimised as a user's own build of
# the sources may be, runs the library's tests, and checks that the self-test passes and gives
# the digests of the reference (g++) build, family by family. The build must print no warning.
#   scripts/clang.sh BUILD_DIR REFERENCE_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/clang.sh BUILD_DIR REFERENCE_BUILD_DIR}
reference=${2:?usage: scripts/clang.sh BUILD_DIR REFERENCE_BUILD_DIR}
echo "== Building the library, its tests and quenlor-run with clang"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DQUENLOR_BUILD_WINDOW=OFF -DQUENLOR_BUILD_BENCH=OFF -DQUENLOR_BUILD_PYTHON=OFF >/dev/null
targets=(quenlor-tests quenlor-run)
# The draws and operators compiled with fused multiply-adds allowed, on x86-64.
if [ "$(uname -m)" = x86_64 ]; then
  targets+=(quenlor-contraction-plain quenlor-contraction-fused)
fi
# The record's moments against MPFR, where the build found it.
if grep -q '^MPFR_LIBRARY:FILEPATH=/' "$build/CMakeCache.txt"; then
  targets+=(quenlor-exact-moments-tests)
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" 2>&1 | tee "$build/build.log"
if grep -q 'warning:' "$build/build.log"; then
  echo "clang.sh: the clang build printed warnings (above)" >&2
  exit 1
fi
echo "== Testing the library built with clang"
ctest --test-dir "$build" -L library -j"$(nproc)" --output-on-failure | tee build/ctest-clang.log
echo "== The self-test built with clang, against the reference build's digests"
"$build/quenlor-run" --self-test
if ! diff <("$reference/quenlor-run" --print-digests) <("$build/quenlor-run" --print-digests); then
  echo "clang.sh: the clang build's digests differ from $reference's (above)" >&2
  exit 1
fi
echo "the clang build gives the reference build's digests"
