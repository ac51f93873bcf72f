#!/usr/bin/env bash
# Builds the frame benchmark (Release, no sanitizers) and runs it; the medians of ten
# repetitions are printed. Extra arguments go to the benchmark.
set -euo pipefail
bench=$("$(dirname "$0")/bench-build.sh" monitor_window_bench)
exec "$bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true "$@"
