#!/usr/bin/env bash
# Installs what is missing and cross-builds the monitor for 64-bit Windows with MinGW-w64:
#   build/windows/app/serial-monitor.exe            the program, linked statically
#   build/windows/serial-monitor-<version>-win64.zip  the portable zip
#   build/windows/serial-monitor-<version>-win64.exe  the installer (NSIS)
# Dear ImGui, GLFW and RE2 are compiled from Debian's source packages, fetched with apt-get source
# through a private list of deb-src entries (scripts/fetch-debian-source.sh; /etc/apt is left as
# it is): GLFW and RE2 from this machine's own suites, Dear ImGui from Debian 13's, as on Linux.
# With --tests the Windows tests are built too (ctest --test-dir build/windows runs them under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tests=OFF
[ "${1:-}" = --tests ] && tests=ON
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages-windows.txt"

build="$root/build/windows"
sources="$build/sources"

# The unpacked tree of a source package, or nothing.
source_tree() { find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" 2>/dev/null | sort | tail -n 1; }

# Dear ImGui: the build fetches it into $sources itself, as every build does.
if [ -z "$(source_tree glfw3)" ]; then
  echo "Fetching the source package of GLFW"
  "$root/scripts/fetch-debian-source.sh" "$sources" glfw3
fi
# RE2 as of Debian 12 (2022-06-01): later releases need Abseil.
if [ -z "$(source_tree re2)" ]; then
  echo "Fetching the source package of RE2"
  "$root/scripts/fetch-debian-source.sh" "$sources" re2 bookworm
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSERIAL_MONITOR_TESTS="$tests" \
  -DSERIAL_MONITOR_GLFW_SOURCE="$(source_tree glfw3)" -DSERIAL_MONITOR_RE2_SOURCE="$(source_tree re2)" >/dev/null
cmake --build "$build"
(cd "$build" && cpack >/dev/null)
echo "Built $build/app/serial-monitor.exe and, in $build, the zip and the installer:"
(cd "$build" && ls serial-monitor-*-win64.zip serial-monitor-*-win64.exe)
