#!/usr/bin/env bash
# The real program beside CuteCom on one desktop (Xvfb, software GL, openbox) and one
# port (a socat pty posing as a USB adapter in a private mount namespace): CPU and memory
# while the port is silent, a line every 200 ms, and 200,000 B/s. Builds the Release binary
# or takes the one given; needs root (with sudo otherwise) for the namespace.
#   scripts/peer-bench.sh [--runs N] [--cases idle,sporadic,paced20k,paced,backlog]
#                         [--contestants monitor,monitor2,cutecom] [--monitor-args ARGS]
#                         [--monitor2 PROGRAM] [--monitor2-args ARGS] [--first-paint] [program]
# --first-paint times each one from exec to its first paint instead (bench/first_paint_bench.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=() program=
while [ $# -gt 0 ]; do
  case $1 in
    --runs|--cases|--contestants) options+=("$1" "$2"); shift 2 ;;
    # Joined, so that arguments of the monitor's own (--full-history) pass Python's parser.
    --monitor-args|--monitor2-args) options+=("$1=$2"); shift 2 ;;
    --monitor2) options+=("$1" "$(realpath "$2")"); shift 2 ;;
    --first-paint) bench=first_paint_bench.py; shift ;;
    *) program=$(realpath "$1"); shift ;;
  esac
done
if [ -n "$program" ]; then
  "$root/scripts/install-deps.sh"
else
  program=$("$root/scripts/bench-build.sh" serial-monitor app)
fi
if ! command -v cutecom >/dev/null; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y --no-install-recommends cutecom
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo --preserve-env=LP_NUM_THREADS,GALLIUM_DRIVER)
exec "${as_root[@]}" sh "$root/tests/e2e/in_private_namespace.sh" \
  env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests:$root/bench" /usr/bin/python3 "$root/bench/${bench:-peer_bench.py}" \
  "${options[@]}" "$program"
