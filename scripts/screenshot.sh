#!/usr/bin/env bash
# Opens the test window on a virtual display and saves a picture of the screen.
#   scripts/screenshot.sh [OUTPUT.png] [BUILD_DIR]   (default: build/quenlor-test.png, build)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/quenlor-test.png}
build=${2:-build}
if [ ! -x "$build/quenlor-test" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target quenlor-test
fi
# ImageMagick's import takes the picture; deps.sh installs it beside the build packages.
bash scripts/deps.sh imagemagick
mkdir -p "$(dirname "$out")"
# The window opens at (389, 139) with a 305 x 490 client area: a small screen holds it.
xvfb-run -a -s "-screen 0 800x700x24" bash -c '
  "$1" --seed 1 & pid=$!
  sleep 2
  import -window root -crop 340x560+370+120 "$2"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' _ "$build/quenlor-test" "$out"
echo "== Saved $out"
