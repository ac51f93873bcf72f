#!/usr/bin/env bash
# Builds the Debian package from a Release build of its own, without sanitizers, and checks what it
# holds; the package is left in <output dir> for the install test.
#   build_package.sh <source dir> <output dir> <version> [C++ compiler]
set -euo pipefail
source_dir=$1 out_dir=$2 version=$3 compiler=${4:-c++}

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out_dir"
rm -f "$out_dir"/serial-monitor_*.deb

build="$work/build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
  -DSERIAL_MONITOR_SANITIZE=OFF -DSERIAL_MONITOR_TESTS=OFF -DSERIAL_MONITOR_BENCH=OFF -DSERIAL_MONITOR_FUZZ=OFF
cmake --build "$build"
(cd "$build" && cpack -G DEB)

arch=$(dpkg --print-architecture)
deb="$build/serial-monitor_${version}_${arch}.deb"
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"), only: $(cd "$build" && echo *.deb)"

dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
for expected in "Package=serial-monitor" "Version=$version" "Architecture=$arch"; do
  [ "$(field "${expected%%=*}")" = "${expected#*=}" ] || fail "control field ${expected%%=*} is not ${expected#*=}"
done
for name in Maintainer Section; do
  [ -n "$(field "$name")" ] || fail "control field $name is empty"
done
description=$(field Description)
[ -n "$(head -n 1 <<<"$description")" ] && [ "$(wc -l <<<"$description")" -gt 1 ] \
  || fail "the description needs a summary and a long description: $description"

# Depends comes from shlibdeps: the libraries the binary links, and no sanitizer runtime.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
for library in libc6 libstdc++6 libglfw3; do
  grep -qxF "$library" <<<"$depends" || fail "Depends lacks $library: $(field Depends)"
done
if grep -qE '^lib(a|ub|t|l)san' <<<"$depends"; then fail "the package needs a sanitizer runtime: $(field Depends)"; fi

contents=$(dpkg-deb --contents "$deb")
echo "$contents"
files=$(awk '$1 !~ /^d/ { print $1, $2, $NF }' <<<"$contents" | sort)
expected=$(sort <<'LIST'
-rwxr-xr-x root/root ./usr/bin/serial-monitor
-rw-r--r-- root/root ./usr/share/applications/serial-monitor.desktop
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/serial-monitor.svg
-rw-r--r-- root/root ./usr/share/doc/serial-monitor/copyright
LIST
)
[ "$files" = "$expected" ] || fail "the package holds other files than expected:
$(diff <(echo "$expected") <(echo "$files"))"

root="$work/root"
dpkg-deb -x "$deb" "$root"
binary_type=$(file -b "$root/usr/bin/serial-monitor")
[[ $binary_type == ELF*executable*", stripped"* ]] || fail "the binary is not a stripped ELF executable: $binary_type"

entry="$root/usr/share/applications/serial-monitor.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Exec)" = serial-monitor ] && [ -x "$root/usr/bin/$(key Exec)" ] \
  || fail "Exec=$(key Exec) does not start the packaged binary"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "Icon=$(key Icon) names no packaged icon"
for category in Development Electronics; do
  [[ ";$(key Categories)" == *";$category;"* ]] || fail "Categories=$(key Categories) lacks $category"
done

/usr/bin/python3 - "$root/usr/share/icons/hicolor/scalable/apps/serial-monitor.svg" <<'PY' || fail "the icon is no SVG image"
import sys
import xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
assert root.get("viewBox"), "no viewBox: the icon would not scale"
PY
cmp "$source_dir/LICENSE" "$root/usr/share/doc/serial-monitor/copyright" || fail "copyright is not the LICENSE file"

cp "$deb" "$out_dir/"
echo "PASS: $(basename "$deb")"
