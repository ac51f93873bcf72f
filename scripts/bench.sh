#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) in build/bench and runs them; the
# medians of ten repetitions are printed. Extra arguments go to the benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSERIAL_MONITOR_SANITIZE=OFF -DSERIAL_MONITOR_TESTS=OFF -DSERIAL_MONITOR_BENCH=ON >/dev/null
cmake --build "$build" --target monitor_window_bench
exec "$build/bench/monitor_window_bench" --benchmark_repetitions=10 \
  --benchmark_report_aggregates_only=true "$@"
