#!/usr/bin/env bash
# Cross-builds the library, its tests and quenlor-run for 64-bit ARM (g++-aarch64-linux-gnu) and
# runs them under qemu-aarch64: the library's tests and the recorded runs and checkpoints
# (tests/fixtures), the self-test and the cartpole example's seeds, which must come out bit for
# bit as on x86-64. Kept lean for scripts/test.sh: the rest of the programs' tests are not built
# here.
#   scripts/aarch64.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/aarch64.sh BUILD_DIR}
jobs=$(nproc)
mkdir -p build
echo "== Cross-building for aarch64 in $build"
cmake -S . -B "$build" --toolchain cmake/toolchains/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENLOR_BUILD_WINDOW=OFF -DQUENLOR_BUILD_BENCH=OFF \
  -DQUENLOR_BUILD_PYTHON=OFF -DQUENLOR_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" --target quenlor-tests quenlor-golden-tests quenlor-run -j"$jobs"
echo "== Testing under qemu-aarch64: the library and the recorded runs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs" -L 'library|golden' |
  tee build/ctest-aarch64.log
echo "== The self-test under qemu-aarch64: the same digests as on x86-64"
qemu-aarch64 -L /usr/aarch64-linux-gnu "$build/quenlor-run" --self-test
echo "== The cartpole example under qemu-aarch64: seeds 1 to 20 end as on x86-64"
# Built as a user builds it, against the library alone; its pole moves by the library's sine
# and cosine, so its runs are the recorded ones (scripts/example.sh checks them on this machine).
aarch64-linux-gnu-g++ -std=c++20 -O2 -ffp-contract=off -fno-fast-math -IQuenlor/include \
  -I"$build/Quenlor/include" examples/cartpole/cartpole.cpp "$build/Quenlor/libquenlor.a" \
  -pthread -o "$build/quenlor-cartpole"
for seed in $(seq 1 20); do
  qemu-aarch64 -L /usr/aarch64-linux-gnu "$build/quenlor-cartpole" --seed "$seed" | tail -n 1
done >"$build/cartpole-seeds.txt"
diff examples/cartpole/seeds-1-20.txt "$build/cartpole-seeds.txt"
echo "seeds 1 to 20: the same lines"
