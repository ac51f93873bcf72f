#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (the benchmarks too, so that they keep building), and runs them all;
# runs the threaded tests under ThreadSanitizer; then cross-builds the Windows program and runs
# its tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSERIAL_MONITOR_SANITIZE=ON -DSERIAL_MONITOR_TESTS=ON -DSERIAL_MONITOR_BENCH=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

# The tests of the two threads (the link's reader and the window's) again under
# ThreadSanitizer, built with clang; not the painted frames, which run in Mesa's threads.
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DSERIAL_MONITOR_TSAN=ON -DSERIAL_MONITOR_TESTS=ON
cmake --build "$tsan" --target serial_fake_test serial_send_test serial_pty_test serial_discovery_test gui_logic_test \
  gui_window_test frame_pacing_test network_link_driver
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$tsan" --output-on-failure -j "$(nproc)" -R '^(serial|gui)\.|^app\.FramePacing' -E 'modem_lines_shim|painted_frames'

# The fuzz targets, each for a bounded time.
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"

# The Windows build (the program, its zip and installer) and its tests under Wine.
"$root/scripts/build-windows.sh" --tests
ctest --test-dir "$root/build/windows" --output-on-failure
