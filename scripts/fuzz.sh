#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time (seconds, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENLOR_BUILD_FUZZ=ON -DQUENLOR_BUILD_WINDOW=OFF -DQUENLOR_BUILD_TESTS=OFF \
  -DQUENLOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target FuzzCheckpoint FuzzSession FuzzNetwork FuzzStudyCsv
for target in FuzzCheckpoint FuzzSession FuzzNetwork FuzzStudyCsv; do
  corpus=$(echo "$target" | sed 's/^Fuzz//' | tr 'A-Z' 'a-z')
  work="$build/corpus-$corpus"
  mkdir -p "$work"
  cp -n fuzz/corpus/"$corpus"/* "$work"/ 2>/dev/null || true
  echo "== Fuzzing $target for ${seconds}s"
  "$build/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/$target-" -print_final_stats=1 "$work" 2>"$build/$target.log" || {
      tail -40 "$build/$target.log"
      echo "$target found a fault; the input is in $build/$target-*" >&2
      exit 1
    }
  grep -E 'stat::number_of_executed_runs|Done' "$build/$target.log" | tail -2
done
