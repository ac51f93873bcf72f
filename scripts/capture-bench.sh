#!/usr/bin/env bash
# The flood rate with --log beside cat, and how late the timestamps are at 200,000 B/s,
# of the real program (bench/capture_bench.py): builds the Release binary, or takes the one
# given. About a minute; needs root (with sudo otherwise) for the private mount namespace.
#   scripts/capture-bench.sh [program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  program=$(realpath "$1")
else
  program=$("$root/scripts/bench-build.sh" serial-monitor app)
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
exec "${as_root[@]}" sh "$root/tests/e2e/in_private_namespace.sh" \
  env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests" /usr/bin/python3 "$root/bench/capture_bench.py" "$program"
