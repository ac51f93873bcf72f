#!/usr/bin/env bash
# Installs the package with apt, starts the program as its desktop entry says on an Xvfb display of
# its own, checks that the window opens, and removes the package again, also when a step fails.
#   install_package.sh <directory holding serial-monitor_*.deb>
# Exits 77 (skipped) without root or passwordless sudo, and when serial-monitor is already
# installed: the test never replaces or removes a package it did not install.
set -euo pipefail
deb_dir=$1
title="Ostevan's Serial Monitor - Quillmarsh"

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
package_state() { dpkg-query -W -f='${db:Status-Status}' serial-monitor 2>/dev/null || true; }

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || skip "installing a package needs root or passwordless sudo"
  as_root=(sudo -n)
fi
# Bounded steps, so that removal still runs well inside the test's time-out.
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive timeout 240 \
    apt-get -y -q -o DPkg::Lock::Timeout=60 "$@"
}

shopt -s nullglob
debs=("$deb_dir"/serial-monitor_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in $deb_dir, found ${#debs[@]}"
deb=$(realpath "${debs[0]}")
# One run of this test at a time on the machine (other checkouts, other CI jobs): another
# run's install or removal coming between these steps would fail both.
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=/tmp
exec 9>>"$lock_dir/serial-monitor-package-test.lock"
flock -w 300 9 || fail "another run of this test held the machine for 300 s"
case $(package_state) in
  "" | not-installed | config-files) ;;
  *) skip "serial-monitor is already installed here ($(package_state)); it is left alone" ;;
esac

work=$(mktemp -d)
installed=0 program="" xvfb=""
# Ends a background job of this script: asked, killed after a short grace, always reaped.
running() { local state; state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) && [ "${state%% *}" != Z ]; }
end_job() {
  kill "$1"
  for _ in 1 2 3 4 5 6 7 8 9 10; do running "$1" || break; sleep 0.2; done
  running "$1" && kill -KILL "$1"
  wait "$1"
}
cleanup() {
  local status=$?
  set +e
  [ -n "$program" ] && end_job "$program" 2>/dev/null
  [ -n "$xvfb" ] && end_job "$xvfb" 2>/dev/null
  if [ "$installed" -eq 1 ]; then
    apt_get remove serial-monitor || { echo "FAIL: apt-get remove serial-monitor failed" >&2; status=1; }
    case $(package_state) in
      "" | not-installed | config-files) ;;
      *) echo "FAIL: serial-monitor is still $(package_state) after its removal" >&2; status=1 ;;
    esac
    [ ! -e /usr/bin/serial-monitor ] || { echo "FAIL: /usr/bin/serial-monitor outlived the package" >&2; status=1; }
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

installed=1
apt_get install "$deb"
[ "$(package_state)" = installed ] || fail "after apt-get install the package is '$(package_state)'"
entry=$(dpkg -L serial-monitor | grep -E '^/usr/share/applications/[^/]+\.desktop$') \
  || fail "the package installed no desktop entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the installed $entry"
[ -f /usr/share/icons/hicolor/scalable/apps/serial-monitor.svg ] || fail "the icon is not installed"

# The menu runs Exec through PATH; with the system's own PATH it must find the packaged binary.
command=$(sed -n 's/^Exec=//p' "$entry")
resolved=$(PATH=/usr/bin:/bin command -v "$command") || true
[ "$resolved" = /usr/bin/serial-monitor ] || fail "Exec=$command does not run /usr/bin/serial-monitor"

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" 9>&- &
xvfb=$!
for _ in $(seq 100); do
  grep -q '^[0-9]' "$work/display" && break
  sleep 0.1
done
grep -q '^[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

"$resolved" >"$work/program.log" 2>&1 9>&- &
program=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Ostevan.s Serial Monitor - Quillmarsh\$" | head -n 1) || true
[ -n "$window" ] || fail "no window titled \"$title\" within 30 s; the program wrote:
$(cat "$work/program.log")"
kill -0 "$program" 2>/dev/null || fail "the program ended right after opening its window"

details=$(xwininfo -id "$window")
grep -qF "\"$title\"" <<<"$details" || fail "the window's title is not \"$title\": $(head -n 2 <<<"$details")"
grep -q "Map State: IsViewable" <<<"$details" || fail "the window is not shown"
# Desktops give a window its entry's icon by matching WM_CLASS against StartupWMClass.
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
[ "$wm_class" = "$(sed -n 's/^StartupWMClass=//p' "$entry")" ] \
  || fail "the window's class '$wm_class' is not the entry's StartupWMClass"
echo "PASS: installed, started from $entry, window \"$title\" is shown"
