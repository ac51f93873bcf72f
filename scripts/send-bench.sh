#!/usr/bin/env bash
# A 1 MiB file sent by the real program beside cat, while the device streams 200,000 B/s
# back (bench/send_bench.py). Under a minute; needs root.
#   scripts/send-bench.sh [program]
exec "$(dirname "$0")/real-program-bench.sh" send_bench "$@"
