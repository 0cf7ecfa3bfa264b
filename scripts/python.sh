#!/usr/bin/env bash
# Builds the Python module in a build folder configured with -DQUENLOR_BUILD_PYTHON=ON (the test
# command's), runs its tests with pytest against that build's programs, and runs docs/python.md's
# Python examples (the sweep's picture is only checked for being written; the cluster example,
# on a local process pool, checks its run against scoring in its own process).
#   scripts/python.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/python.sh BUILD_DIR}
# Debian's interpreter: another python3 first on the PATH lacks Debian's numpy and pytest.
python=/usr/bin/python3
if ! grep -q '^QUENLOR_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "python.sh: $build is not configured with -DQUENLOR_BUILD_PYTHON=ON" >&2
  exit 1
fi
echo "== Python module: building and testing (pytest)"
cmake --build "$build" --target _quenlor quenlor-pyref quenlor-run -j"$(nproc)"
export PYTHONPATH="$build/python" QUENLOR_BUILD="$build" PYTHONDONTWRITEBYTECODE=1
set +e
"$python" -m pytest -q -p no:cacheprovider python/tests | tee build/pytest-dev.log
status=${PIPESTATUS[0]}
set -e
# pytest gives 5 when it collected nothing: a renamed folder must not pass as a success.
if [ "$status" -eq 5 ]; then
  echo "python.sh: pytest found no tests in python/tests" >&2
  exit 1
elif [ "$status" -ne 0 ]; then
  exit "$status"
fi

echo "== Python stubs against the module (stubtest)"
# Parameters are compared by python/tests/test_stubs.py: stubtest cannot read pybind11's.
(cd "$build/python" && "$python" -m mypy.stubtest quenlor._quenlor \
  --allowlist "$OLDPWD/python/tests/stubtest-allowlist.txt")

echo "== Python examples"
"$python" python/examples/xor.py
rm -f "$build/sweep.png"
"$python" python/examples/sweep.py "$build/sweep.png"
[ -s "$build/sweep.png" ] || { echo "python.sh: the sweep example wrote no picture" >&2; exit 1; }
# A few generations: it fails by itself when the pool's run differs from scoring here.
"$python" python/examples/cluster.py --generations 5
