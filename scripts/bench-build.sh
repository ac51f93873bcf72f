#!/usr/bin/env bash
# Builds one target (Release, no sanitizers) in build/bench and prints its path:
# scripts/bench-build.sh <target> [its directory in the tree, bench by default]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1 directory=${2:-bench}
"$root/scripts/install-deps.sh" >&2
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSERIAL_MONITOR_SANITIZE=OFF -DSERIAL_MONITOR_TESTS=OFF -DSERIAL_MONITOR_BENCH=ON >/dev/null
cmake --build "$build" --target "$target" >&2
echo "$build/$directory/$target"
