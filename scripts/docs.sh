#!/usr/bin/env bash
# Builds the library's API reference from its public headers with Doxygen into
# build/docs/html/ (open index.html). Any warning, such as a public name without its comment,
# fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/docs
doxygen docs/Doxyfile
echo "== The API reference is in build/docs/html/index.html"
