#!/usr/bin/env bash
# Installs what is missing, builds the monitor for release without sanitizers and packages it as
# build/package/serial-monitor_<version>_<architecture>.deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSERIAL_MONITOR_SANITIZE=OFF -DSERIAL_MONITOR_TESTS=OFF >/dev/null
cmake --build "$build"
cd "$build" && cpack -G DEB
