#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (the benchmarks too, so that they keep building), and runs them all;
# then cross-builds the Windows program and runs its tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSERIAL_MONITOR_SANITIZE=ON -DSERIAL_MONITOR_TESTS=ON -DSERIAL_MONITOR_BENCH=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The fuzz targets, each for a bounded time.
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"

# The Windows build (the program, its zip and installer) and its tests under Wine.
"$root/scripts/build-windows.sh" --tests
ctest --test-dir "$root/build/windows" --output-on-failure
