#!/usr/bin/env bash
# Builds the throughput benchmark (Release, no sanitizers) in build/bench and runs it:
# about 30 s, through socat pty pairs; it prints its figures and the targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSERIAL_MONITOR_SANITIZE=OFF -DSERIAL_MONITOR_TESTS=OFF -DSERIAL_MONITOR_BENCH=ON >/dev/null
cmake --build "$build" --target throughput_bench
exec "$build/bench/throughput_bench"
