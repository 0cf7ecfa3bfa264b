#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds examples/xor, examples/cartpole and
# examples/workers against it as a user would: once with find_package(Quenlor), once with
# pkg-config. Each runs on 1 and on 2 threads (or worker processes) with the same output. Fails
# on the first fault.
#   scripts/example.sh [BUILD_DIR]
# With BUILD_DIR (a configured and built tree), installs from it; without, configures and builds
# the library alone in the temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
unset DESTDIR
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "example.sh: $*" >&2; exit 1; }
prefix=$tmp/prefix

if [ $# -gt 0 ]; then
  build=$1
  [ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build folder"
else
  build=$tmp/lib-build
  echo "== Building the library alone"
  cmake -S . -B "$build" -DQUENLOR_BUILD_PROGRAMS=OFF >/dev/null
  cmake --build "$build" --target quenlor -j2 >/dev/null
fi

echo "== Installing the library from $build into a temporary prefix"
# The component "dev" is the library alone (a library-only build has no other).
cmake --install "$build" --component dev --prefix "$prefix" >/dev/null ||
  fail "cannot install from $build: is it built?"
# Headers, the archive, the CMake package and quenlor.pc, and no program.
[ ! -e "$prefix/bin" ] || fail "the library's install put programs into bin/: $(ls "$prefix/bin")"
[ -f "$prefix/include/Quenlor/NeuralNet.h" ] || fail "the headers are not in include/Quenlor/"
# The installed package files must not point back into the source or build tree.
if grep -rlF -e "$(pwd)" "$prefix" --include='*.cmake' --include='*.pc'; then
  fail "the files above refer to $(pwd)"
fi

# Seed 1 is the example's default. The line is what every build of the library gives: a change
# means the installed library computes differently (or the example changed: update it here).
expected='seed 1: XOR solved in generation 48 by network 63
0 xor 0 = 0
0 xor 1 = 1
1 xor 0 = 1
1 xor 1 = 0'
check_run() { # HOW PROGRAM
  local out
  out=$("$2") || fail "the example built with $1 failed (status $?)"
  [ "$out" = "$expected" ] || fail "the example built with $1 printed:
$out
instead of:
$expected"
  [ "$("$2" 1 --threads 2)" = "$out" ] || fail "the example built with $1 gave another run of seed 1 on 2 threads"
  echo "$out" | head -n 1
}

# What a user of either example types first: --version, --help, and a repeated option refused.
check_cli() { # PROGRAM NAME
  local out status
  out=$("$1" --version) || fail "$2 --version failed (status $?)"
  [[ "$out" == "$2 "[0-9]* ]] || fail "$2 --version printed: $out"
  out=$("$1" --help) || fail "$2 --help failed (status $?)"
  [[ "$out" == "usage: "* ]] || fail "$2 --help printed: $out"
  status=0
  out=$("$1" --threads 1 --threads 2 2>&1) || status=$?
  [ "$status" -eq 2 ] && [[ "$out" == *"--threads is given more than once"* ]] ||
    fail "$2 took --threads twice (status $status): $out"
}

# Seed 6 takes the cartpole example seven generations. Its last line is the same on every
# build; the whole output, every generation's report included, is the same on 1 and 2 threads.
cartpole_expected='seed 6: balanced 100000 steps in generation 7'
check_cartpole() { # HOW PROGRAM
  local out two steps
  out=$("$2" --seed 6 --save-best "$tmp/best-$1.txt") || fail "the cartpole example built with $1 failed (status $?)"
  [ "$(echo "$out" | tail -n 1)" = "$cartpole_expected" ] || fail "the cartpole example built with $1 ended with:
$(echo "$out" | tail -n 1)
instead of:
$cartpole_expected"
  two=$("$2" --seed 6 --threads 2) || fail "the cartpole example built with $1 failed on 2 threads"
  [ "$two" = "$out" ] || fail "the cartpole example built with $1 printed on 2 threads:
$two
instead of:
$out"
  steps=$("$2" --check "$tmp/best-$1.txt") || fail "the cartpole example built with $1 cannot check its saved network"
  [ "$steps" = "$tmp/best-$1.txt: balanced 100000 steps" ] || fail "the saved network balances otherwise: $steps"
  check_cli "$2" quenlor-cartpole
  # Seeds 1 to 20 end as recorded: the pole's sine and cosine are the library's, correctly
  # rounded, so scripts/aarch64.sh compares the same file under qemu-aarch64.
  local seed seeds=""
  for seed in $(seq 1 20); do
    seeds+=$("$2" --seed "$seed" | tail -n 1)$'\n'
  done
  [ "$seeds" = "$(cat examples/cartpole/seeds-1-20.txt)"$'\n' ] ||
    fail "the cartpole example built with $1 ended seeds 1 to 20 otherwise:
$seeds"
  # An output that cannot be written is refused before the evolution, not after it.
  local status=0 refusal
  refusal=$("$2" --seed 6 --save-best "$tmp" 2>&1) || status=$?
  [ "$status" -eq 2 ] && [[ "$refusal" == *"is a folder"* && "$refusal" != *generation* ]] ||
    fail "--save-best into a folder (status $status): $refusal"
  # A FIFO is opened before the evolution: without a reader it is refused then; a reader that
  # is there gets the network.
  rm -f "$tmp/fifo"
  mkfifo "$tmp/fifo"
  status=0
  refusal=$("$2" --seed 6 --save-best "$tmp/fifo" 2>&1) || status=$?
  [ "$status" -eq 2 ] && [[ "$refusal" == *"is a FIFO that nobody reads"* && "$refusal" != *generation* ]] ||
    fail "--save-best into a FIFO that nobody reads (status $status): $refusal"
  cat "$tmp/fifo" >"$tmp/from-fifo-$1.txt" &
  local reader=$!
  # Until the reader waits in its open, the FIFO is refused as before, untouched: try again.
  for _ in $(seq 100); do
    status=0
    refusal=$("$2" --seed 6 --save-best "$tmp/fifo" 2>&1 >/dev/null) || status=$?
    [[ "$status" -eq 2 && "$refusal" == *"nobody reads"* ]] || break
    sleep 0.1
  done
  [ "$status" -eq 0 ] || fail "--save-best into a FIFO that is read (status $status): $refusal"
  wait "$reader"
  steps=$("$2" --check "$tmp/from-fifo-$1.txt") || fail "the network read from the FIFO cannot be checked"
  [ "$steps" = "$tmp/from-fifo-$1.txt: balanced 100000 steps" ] || fail "the network from the FIFO balances otherwise: $steps"
  # A network of another shape is refused, not run with its outputs unset.
  printf 'quenlor-network 1\ninputs 2\nlayers 1 1\nmode logistic\nweights 3\n0 0 0\nend\n' >"$tmp/two.net"
  status=0
  refusal=$("$2" --check "$tmp/two.net" 2>&1) || status=$?
  [ "$status" -eq 2 ] && [[ "$refusal" == *"a controller takes 4 inputs and gives 1 output; this network takes 2 and gives 1"* ]] ||
    fail "--check of a 2-input network (status $status): $refusal"
  echo "$out" | tail -n 1
}

echo "== Building examples/xor with find_package(Quenlor)"
cmake -S examples/xor -B "$tmp/xor" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
found=$(sed -n 's/^Quenlor_DIR:PATH=//p' "$tmp/xor/CMakeCache.txt")
[[ "$found" == "$prefix"/* ]] || fail "find_package(Quenlor) found $found, not the temporary install"
cmake --build "$tmp/xor" -j2 >/dev/null
check_run "find_package" "$tmp/xor/quenlor-xor"
check_cli "$tmp/xor/quenlor-xor" quenlor-xor

echo "== Building examples/cartpole with find_package(Quenlor)"
cmake -S examples/cartpole -B "$tmp/cartpole" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tmp/cartpole" -j2 >/dev/null
check_cartpole "find_package" "$tmp/cartpole/quenlor-cartpole"

# The workers example checks by itself that its worker processes give the run of scoring in
# its own process; the line is the same for any number of workers.
workers_expected='seed 1: best error 3.201038 after 40 generations on 2 workers, as in this process'
check_workers() { # HOW PROGRAM
  local out
  out=$("$2") || fail "the workers example built with $1 failed (status $?)"
  [ "$out" = "$workers_expected" ] || fail "the workers example built with $1 printed:
$out
instead of:
$workers_expected"
  out=$("$2" --workers 3) || fail "the workers example built with $1 failed on 3 workers"
  [ "$out" = "${workers_expected/2 workers/3 workers}" ] || fail "the workers example on 3 workers printed: $out"
  # More workers than the 60 members: the idle ones score nothing, and the run is the same.
  out=$("$2" --workers 64) || fail "the workers example built with $1 failed on 64 workers (status $?)"
  [ "$out" = "${workers_expected/2 workers/64 workers}" ] || fail "the workers example on 64 workers printed: $out"
  echo "$out"
}

echo "== Building examples/workers with find_package(Quenlor)"
cmake -S examples/workers -B "$tmp/workers" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$tmp/workers" -j2 >/dev/null
check_workers "find_package" "$tmp/workers/quenlor-workers"

echo "== Building examples/xor with pkg-config"
pc=$(find "$prefix" -name quenlor.pc)
[ -n "$pc" ] || fail "no quenlor.pc was installed"
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
[ "$(pkg-config --variable=prefix quenlor)" = "$prefix" ] ||
  fail "quenlor.pc names the prefix $(pkg-config --variable=prefix quenlor), not $prefix"
flags=$(pkg-config --cflags --libs quenlor)
[[ " $flags " == *" -ffp-contract=off "* ]] || fail "quenlor.pc's flags lack -ffp-contract=off: $flags"
# shellcheck disable=SC2086 # the flags are words
c++ -std=c++20 -O2 examples/xor/xor.cpp $flags -o "$tmp/xor-pc"
check_run "pkg-config" "$tmp/xor-pc"
echo "== Building examples/cartpole with pkg-config"
# shellcheck disable=SC2086
c++ -std=c++20 -O2 examples/cartpole/cartpole.cpp $flags -o "$tmp/cartpole-pc"
check_cartpole "pkg-config" "$tmp/cartpole-pc"
echo "== Building examples/workers with pkg-config"
# shellcheck disable=SC2086
c++ -std=c++20 -O2 examples/workers/workers.cpp $flags -o "$tmp/workers-pc"
check_workers "pkg-config" "$tmp/workers-pc"
echo "== The installed library builds and runs the examples both ways"
