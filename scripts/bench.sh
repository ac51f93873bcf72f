#!/usr/bin/env bash
# Builds the frame benchmark (Release, no sanitizers) and runs it; the medians of ten
# repetitions are printed. Extra arguments go to the benchmark.
set -euo pipefail
# The history's text view beside its hex view first; extra arguments go to the frame benchmark.
"$("$(dirname "$0")/bench-build.sh" history_view_bench)" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
# A frame's paint against the rows it draws, by the GL (software GL) and by the software painter, on a private X display.
xvfb-run --auto-servernum --server-args="-screen 0 640x480x24" "$("$(dirname "$0")/bench-build.sh" paint_bench)"
bench=$("$(dirname "$0")/bench-build.sh" monitor_window_bench)
exec "$bench" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true "$@"
