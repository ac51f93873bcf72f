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
# The AppStream metadata names the component; the desktop entry carries the same name.
app_id=$(sed -n 's|.* \./usr/share/metainfo/\(.*\)\.metainfo\.xml$|\1|p' <<<"$contents")
[ -n "$app_id" ] || fail "no AppStream metadata in /usr/share/metainfo"
files=$(awk '$1 !~ /^d/ { print $1, $2, $NF }' <<<"$contents" | sort)
expected=$(sort <<LIST
-rwxr-xr-x root/root ./usr/bin/serial-monitor
-rw-r--r-- root/root ./usr/share/applications/$app_id.desktop
-rw-r--r-- root/root ./usr/share/metainfo/$app_id.metainfo.xml
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/serial-monitor.svg
-rw-r--r-- root/root ./usr/share/man/man1/serial-monitor.1.gz
-rw-r--r-- root/root ./usr/share/doc/serial-monitor/copyright
-rw-r--r-- root/root ./usr/share/doc/serial-monitor/changelog.gz
LIST
)
[ "$files" = "$expected" ] || fail "the package holds other files than expected:
$(diff <(echo "$expected") <(echo "$files"))"

root="$work/root"
dpkg-deb -x "$deb" "$root"
binary_type=$(file -b "$root/usr/bin/serial-monitor")
[[ $binary_type == ELF*executable*", stripped"* ]] || fail "the binary is not a stripped ELF executable: $binary_type"

entry="$root/usr/share/applications/$app_id.desktop"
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
# The program's own licence first, then that of Dear ImGui, which the binary holds.
copyright="$root/usr/share/doc/serial-monitor/copyright"
cmp -n "$(stat -c %s "$source_dir/LICENSE")" "$source_dir/LICENSE" "$copyright" \
  || fail "copyright does not start with the LICENSE file"
for line in "Upstream-Name: imgui" "Copyright: 2014-2024 Omar Cornut <omarcornut@gmail.com>" "License: Expat" \
    "Files: imstb_*.h"; do
  grep -qxF "$line" "$copyright" || fail "copyright lacks Dear ImGui's line: $line"
done
newest=$(gzip -dc "$root/usr/share/doc/serial-monitor/changelog.gz" | head -n 1)
[[ $newest == "serial-monitor ($version) "* ]] || fail "the changelog's newest entry is not $version: $newest"

# Software centres list the component by its metadata: valid, and matching the desktop entry.
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the AppStream metadata"
/usr/bin/python3 - "$metainfo" "$app_id" "$(key Categories)" <<'PY' || fail "the AppStream metadata does not match the desktop entry"
import sys
import xml.etree.ElementTree as tree
component = tree.parse(sys.argv[1]).getroot()
app_id, categories = sys.argv[2], [c for c in sys.argv[3].split(";") if c]
assert component.get("type") == "desktop-application", component.get("type")
assert component.findtext("id") == app_id, component.findtext("id")
launchable = component.find("launchable")
assert launchable.get("type") == "desktop-id" and launchable.text == app_id + ".desktop", launchable.text
assert [c.text for c in component.iter("category")] == categories, list(component.iter("category"))
assert "serial" in [k.text for k in component.iter("keyword")], "no keyword serial"
assert component.findtext("metadata_license") and component.findtext("project_license"), "licences"
assert component.find("description") is not None and component.findtext("summary"), "description"
PY

# Debian's own checks: no error or warning, and none of the hardening tags (which are only
# informational) either. Exit status 2 tells of errors, any other failure that lintian did not run.
status=0
lintian_report=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1) || status=$?
echo "lintian (exit status $status):"
echo "${lintian_report:-no tags}"
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || fail "lintian could not check the package"
if grep -E '^[EW]: |^[A-Z]: serial-monitor[^:]*: hardening-' <<<"$lintian_report"; then
  fail "lintian finds faults in the package"
fi

cp "$deb" "$out_dir/"
echo "PASS: $(basename "$deb")"
