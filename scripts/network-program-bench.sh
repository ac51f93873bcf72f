#!/usr/bin/env bash
# The real program (Release, Xvfb) on a local socat pty and on the same stream through
# ser2net as socket:// and rfc2217://: 200,000 B/s for 30 s each, every byte logged, the
# program's CPU and its ratio to the local pty's, medians of 3 runs
# (bench/network_program_bench.py). About six minutes.
#   scripts/network-program-bench.sh [--runs N] [--seconds S] [program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=() program=
while [ $# -gt 0 ]; do
  case $1 in
    --runs|--seconds) options+=("$1" "$2"); shift 2 ;;
    *) program=$(realpath "$1"); shift ;;
  esac
done
[ -n "$program" ] || program=$("$root/scripts/bench-build.sh" serial-monitor app)
exec env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests" /usr/bin/python3 \
  "$root/bench/network_program_bench.py" "${options[@]}" "$program"
