#!/usr/bin/env bash
# serial-monitor.exe under Wine, connected to a silent COM port and not connected: its CPU
# and wake-ups beside the targets. Cross-builds the program and the Windows tests (for
# register-ports.exe), or takes the program given; Wine runs only in the tests' sandbox,
# a private mount namespace whose /dev holds no serial device (needs root, with sudo
# otherwise). About two minutes, more when the Wine prefix is first made.
#   scripts/wine-bench.sh [--runs N] [program.exe]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=() program=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) options+=("$1" "$2"); shift 2 ;;
    *) program=$(realpath "$1"); shift ;;
  esac
done
"$root/scripts/build-windows.sh" --tests >&2
build="$root/build/windows"
[ -n "$program" ] || program="$build/app/serial-monitor.exe"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
exec "${as_root[@]}" sh "$root/tests/e2e/in_private_namespace.sh" \
  env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/tests" /usr/bin/python3 "$root/bench/wine_bench.py" "${options[@]}" \
  --prefix "$root/build/wine-bench/prefix" "$build/tests/windows/register-ports.exe" "$program"
