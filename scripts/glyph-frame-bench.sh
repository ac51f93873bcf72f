#!/usr/bin/env bash
# The first CJK line in the real program (bench/glyph_frame_bench.py): how long the frames
# around it hold the window's thread while lines stream, and when its glyphs are drawn.
# Builds the Release binary and the frame-times shim, or takes the program given. Needs
# root (with sudo otherwise) for the private mount namespace that holds the fake adapter.
#   scripts/glyph-frame-bench.sh [--runs N] [program]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=() program=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) options+=("$1" "$2"); shift 2 ;;
    *) program=$(realpath "$1"); shift ;;
  esac
done
[ -n "$program" ] || program=$("$root/scripts/bench-build.sh" serial-monitor app)
shim=$("$root/scripts/bench-build.sh" frame_times_shim).so
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
exec "${as_root[@]}" sh "$root/tests/e2e/in_private_namespace.sh" \
  env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests" /usr/bin/python3 "$root/bench/glyph_frame_bench.py" \
  "${options[@]}" "$program" "$shim"
