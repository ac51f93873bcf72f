#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time:
# scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DSERIAL_MONITOR_SANITIZE=ON -DSERIAL_MONITOR_FUZZ=ON -DSERIAL_MONITOR_TESTS=OFF >/dev/null
cmake --build "$build"
for corpus in "$root"/tests/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  work="$build/corpus/$target"
  mkdir -p "$work"
  echo "== fuzzing $target for ${seconds}s"
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/" "$work" "$corpus"
done
