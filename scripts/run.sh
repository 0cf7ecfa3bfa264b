#!/usr/bin/env bash
# Builds the window program, and only it, and opens the test window; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
echo "== Building build/quenlor-test only (scripts/test.sh builds the tests and benchmarks)"
if ! cmake -S . -B build >/dev/null || ! cmake --build build -j"$(nproc)" --target quenlor-test; then
  echo "scripts/run.sh: the build failed (see above); a missing package is installed by: bash scripts/deps.sh (as root)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: run the window on a virtual one with: xvfb-run -a build/quenlor-test" >&2
  exit 1
fi
echo "== Starting build/quenlor-test"
exec build/quenlor-test "$@"
