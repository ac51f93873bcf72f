#!/usr/bin/env bash
# The link through ser2net (raw TCP and RFC 2217) beside a local pty, in the same run:
# 200,000 B/s for 30 s into each, nothing lost, the CPU of each, connect time, wake-ups
# while connected and silent (bench/network_bench.py). About 40 s.
#   scripts/network-bench.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=$("$root/scripts/bench-build.sh" network_bench)
exec /usr/bin/python3 "$root/bench/network_bench.py" "$bench" "$@"
