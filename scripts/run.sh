#!/usr/bin/env bash
# Installs what is missing, builds the monitor and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSERIAL_MONITOR_TESTS=OFF >/dev/null
cmake --build "$build" --target serial-monitor
exec "$build/app/serial-monitor" "$@"
