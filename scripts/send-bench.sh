#!/usr/bin/env bash
# A 1 MiB file sent by the real program beside cat, while the device streams 200,000 B/s
# back (bench/send_bench.py): builds the Release binary, or takes the one given. Under a
# minute; needs root (with sudo otherwise) for the private mount namespace.
#   scripts/send-bench.sh [program]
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
  env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests" /usr/bin/python3 "$root/bench/send_bench.py" "$program"
