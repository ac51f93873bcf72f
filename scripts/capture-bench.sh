#!/usr/bin/env bash
# The flood rate with --log beside cat, and how late the timestamps are at 200,000 B/s,
# of the real program (bench/capture_bench.py). About a minute; needs root.
#   scripts/capture-bench.sh [program]
exec "$(dirname "$0")/real-program-bench.sh" capture_bench "$@"
