#!/usr/bin/env bash
# Runs a build's self-test here and on another machine as far as this one can stand in for it:
# under qemu-x86_64, whose x87 is a software implementation of its own (binfmt need not be
# active: the emulator is called by name). A result that the library got from this processor by
# chance, and not by the rules, shows up as a family whose digest differs.
#   scripts/machines.sh BUILD_DIR
# A cross-built aarch64 tree can be run the same way under qemu-aarch64 once it is made.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/machines.sh BUILD_DIR}
run="$build/quenlor-run"
[ -x "$run" ] || { echo "machines.sh: $run is not built" >&2; exit 1; }
TIMEFORMAT="   (%R s)"

echo "== The self-test on this machine"
{ time "$run" --self-test; } 2>&1

if [ "$(uname -m)" != x86_64 ]; then
  echo "== Skipping the self-test under qemu-x86_64: $run is not an x86-64 program"
  exit 0
fi
if ! command -v qemu-x86_64 >/dev/null; then
  echo "machines.sh: qemu-x86_64 is missing: install qemu-user (bash scripts/deps.sh)" >&2
  exit 1
fi
echo "== The self-test under qemu-x86_64"
{ time qemu-x86_64 "$run" --self-test; } 2>&1
