#!/usr/bin/env bash
# The real program's CPU, frames and port draining on a desktop (Xvfb, software GL, openbox),
# connected to a socat pty that poses as a USB adapter: builds the Release binary, or takes
# the one given, and prints its figures beside the targets. About three minutes; needs root
# (with sudo otherwise) for the private mount namespace that holds the fake adapter.
#   scripts/desktop-bench.sh [program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  "$root/scripts/install-deps.sh"
  program=$(realpath "$1")
else
  program=$("$root/scripts/bench-build.sh" serial-monitor app)
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
exec "${as_root[@]}" sh "$root/tests/e2e/in_private_namespace.sh" \
  env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$root/bench/desktop_bench.py" "$program"
