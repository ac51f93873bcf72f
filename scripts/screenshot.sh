#!/usr/bin/env bash
# Takes a screenshot of the monitor's window under Xvfb: scripts/screenshot.sh [program] [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/release/app/serial-monitor}
output=$(realpath -m "${2:-$root/docs/screenshot.png}")
export program output
xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" bash -c '
  "$program" >/dev/null 2>&1 & pid=$!
  trap "kill $pid 2>/dev/null" EXIT
  window=$(timeout 20 xdotool search --sync --name "^Ostevan.s Serial Monitor - Quillmarsh$" | head -n 1)
  sleep 2  # past the first frame and its port refresh
  import -window "$window" "$output"
'
echo "$output"
