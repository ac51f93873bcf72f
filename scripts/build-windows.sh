#!/usr/bin/env bash
# Installs what is missing and cross-builds the monitor for 64-bit Windows with MinGW-w64:
#   build/windows/app/serial-monitor.exe            the program, linked statically
#   build/windows/serial-monitor-<version>-win64.zip  the portable zip
#   build/windows/serial-monitor-<version>-win64.exe  the installer (NSIS)
# Dear ImGui and GLFW are compiled from Debian's source packages, fetched with apt-get source
# through a private list of deb-src entries made from this machine's apt sources (/etc/apt is
# left as it is). With --tests the Windows tests are built too (ctest --test-dir build/windows
# runs them under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tests=OFF
[ "${1:-}" = --tests ] && tests=ON
"$root/scripts/install-deps.sh" "$root/scripts/debian-packages-windows.txt"

build="$root/build/windows"
sources="$build/sources"
apt_dir="$sources/apt"

# The machine's own sources, as deb-src.
fetch_sources() {
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
  done
  local apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  # As root apt would hand the download to its _apt user, who cannot write here.
  [ "$(id -u)" -ne 0 ] || apt+=(-o APT::Sandbox::User=root)
  "${apt[@]}" update >/dev/null
  (cd "$sources" && "${apt[@]}" source imgui glfw3 >/dev/null)
}

# The unpacked tree of a source package, or nothing.
source_tree() { find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | sort | tail -n 1; }

mkdir -p "$sources"
if [ -z "$(source_tree imgui)" ] || [ -z "$(source_tree glfw3)" ]; then
  echo "Fetching the source packages of Dear ImGui and GLFW"
  fetch_sources
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSERIAL_MONITOR_TESTS="$tests" \
  -DSERIAL_MONITOR_IMGUI_SOURCE="$(source_tree imgui)" -DSERIAL_MONITOR_GLFW_SOURCE="$(source_tree glfw3)" >/dev/null
cmake --build "$build"
(cd "$build" && cpack >/dev/null)
echo "Built $build/app/serial-monitor.exe and, in $build, the zip and the installer:"
(cd "$build" && ls serial-monitor-*-win64.zip serial-monitor-*-win64.exe)
