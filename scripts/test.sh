#!/usr/bin/env bash
# Builds everything and runs every test: first an optimised build with the Python module and its
# tests (pytest), its self-test here and under qemu-x86_64, the library's tests and self-test
# built with clang (the same digests), and the library's tests and recorded runs cross-built for
# aarch64 under qemu, then the examples built against that build's library
# installed into a temporary prefix, then the API reference, then the Debian packages made from
# that same build (installed, used and removed again), then a build with the address and
# undefined-behaviour sanitizers, then the file readers' fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
step="installing the packages"
trap 'echo "scripts/test.sh: failed while $step (see above); a missing package is installed by: bash scripts/deps.sh (as root)" >&2' ERR
bash scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

step="checking the formatting"
echo "== Checking the formatting (.clang-format)"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

step="checking that includes run from higher layers to lower ones only"
/usr/bin/python3 scripts/check-layers.py --self-test
/usr/bin/python3 scripts/check-layers.py

step="configuring (preset dev)"
echo "== Building (preset dev)"
# The Python module is part of this build: its libraries are built once, position-independent.
cmake --preset dev -DQUENLOR_BUILD_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3 >/dev/null
step="checking that scripts/deps.sh installs everything the build found"
bash scripts/check-deps.sh build/dev
step="building (preset dev)"
cmake --build --preset dev -j"$jobs"
step="testing (preset dev)"
echo "== Testing (preset dev)"
ctest --preset dev | tee build/ctest-dev.log
step="building with clang, testing the library and comparing the self-test's digests"
bash scripts/clang.sh build/clang build/dev
step="cross-building for aarch64 and testing under qemu"
bash scripts/aarch64.sh build/aarch64
step="testing the Python module (pytest)"
bash scripts/python.sh build/dev
step="running the self-test here and under qemu-x86_64"
bash scripts/machines.sh build/dev
step="installing the library and building the examples against it"
bash scripts/example.sh build/dev
step="building the API reference (doxygen, warnings as errors)"
echo "== Building the API reference"
bash scripts/docs.sh
step="making, installing and removing the Debian packages"
echo "== Debian packages from the dev build"
bash scripts/package.sh build/dev

step="building (preset dev-asan)"
echo "== Building (preset dev-asan)"
cmake --preset dev-asan >/dev/null
cmake --build --preset dev-asan -j"$jobs"
step="testing (preset dev-asan)"
echo "== Testing (preset dev-asan)"
ctest --preset dev-asan | tee build/ctest-dev-asan.log

step="fuzzing"
echo "== Fuzzing the checkpoint, session, network, population and study CSV readers"
bash scripts/fuzz.sh "${QUENLOR_FUZZ_SECONDS:-30}"

# One closing tally: the test runs (dev, clang, aarch64, asan), the Python tests, the self-test
# here, under qemu and built with clang, the two installed-library examples, the API reference,
# the packages and the four fuzz targets (a failure stopped the script).
total=$({ sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' build/ctest-dev.log build/ctest-dev-asan.log \
    build/ctest-aarch64.log build/ctest-clang.log
  sed -n 's/^=* *\([0-9][0-9]*\) passed.*/\1/p' build/pytest-dev.log; } |
  awk '{ n += $1 } END { print n + 11 }')
echo "tests: $total passed, 0 failed"
