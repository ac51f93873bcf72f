#!/usr/bin/env bash
# Runs one of the benchmarks of the real program (bench/<module>.py) inside a private mount
# namespace: on the Release binary it builds, or on the one given. Needs root (with sudo
# otherwise) for the namespace.
#   scripts/real-program-bench.sh <module> [program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
module=$1
shift
if [ $# -gt 0 ]; then
  program=$(realpath "$1")
else
  program=$("$root/scripts/bench-build.sh" serial-monitor app)
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
exec "${as_root[@]}" sh "$root/tests/e2e/in_private_namespace.sh" \
  env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests" /usr/bin/python3 "$root/bench/$module.py" "$program"
