#!/usr/bin/env bash
# The real program's CPU, wake-ups, frames, latency and port draining on a desktop (Xvfb,
# software GL, openbox), connected to a socat pty that poses as a USB adapter: builds the
# Release binary, or takes the one given (any build of the monitor), and prints its
# figures beside the targets. About five minutes; needs root (with sudo otherwise) for the
# private mount namespace that holds the fake adapter. LP_NUM_THREADS and GALLIUM_DRIVER
# set for this script reach the program.
#   scripts/desktop-bench.sh [--runs N] [--cases CASE,...] [program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=() program=
while [ $# -gt 0 ]; do
  case $1 in
    --runs|--cases) options+=("$1" "$2"); shift 2 ;;
    *) program=$(realpath "$1"); shift ;;
  esac
done
if [ -n "$program" ]; then
  "$root/scripts/install-deps.sh"
else
  program=$("$root/scripts/bench-build.sh" serial-monitor app)
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo --preserve-env=LP_NUM_THREADS,GALLIUM_DRIVER)
exec "${as_root[@]}" sh "$root/tests/e2e/in_private_namespace.sh" \
  env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests" /usr/bin/python3 "$root/bench/desktop_bench.py" "${options[@]}" "$program"
