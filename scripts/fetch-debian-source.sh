#!/usr/bin/env bash
# Fetches a Debian source package with apt-get source and unpacks it in a directory:
#   scripts/fetch-debian-source.sh <directory> <package> [<suite>]
# Without a suite it comes from this machine's own apt sources, taken as deb-src entries; with
# one (trixie) from that suite of the machine's own Debian archive, the archive that serves the
# machine's release. Either way apt reads a private list and keeps its state in
# <directory>/apt: /etc/apt is left as it is. The tree lands as <directory>/<package>-<version>,
# whole or not at all. On failure one line on standard error says why.
set -euo pipefail
dir=$1 package=$2 suite=${3:-}

fail() { echo "$*" >&2; exit 1; }

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
apt_dir="$dir/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"

. /etc/os-release
release=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}

# deb822 stanzas as deb-src; with a suite, only those that serve the release, moved to the suite.
deb822_as_source() {
  awk -v release="$release" -v suite="$suite" '
    function flush() { if (stanza != "" && (suite == "" || serves)) printf "%s\n", stanza; stanza = ""; serves = 0 }
    /^[[:space:]]*$/ { flush(); next }
    /^[[:space:]]*#/ { next }
    {
      line = $0
      if (line ~ /^Types:/) line = "Types: deb-src"
      if (line ~ /^Suites:/) {
        count = split(substr(line, 8), suites, " ")
        for (i = 1; i <= count; i++) if (suites[i] == release) serves = 1
        if (suite != "") line = "Suites: " suite
      }
      stanza = stanza line "\n"
    }
    END { flush() }' "$1"
}

# One-line entries likewise.
list_as_source() {
  if [ -z "$suite" ]; then
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$1"
  else
    sed -nE "s/^[[:space:]]*deb([[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+)$release([[:space:]])/deb-src\1$suite\3/p" "$1"
  fi
}

for file in /etc/apt/sources.list.d/*.sources; do
  [ -e "$file" ] || continue
  deb822_as_source "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$file" ] || continue
  list_as_source "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
wanted=$package${suite:+/$suite}
where=${suite:+suite $suite of }"the Debian archive in /etc/apt"
grep -q -E '^(Types: )?deb-src' "$apt_dir"/sources.list.d/* 2>/dev/null \
  || fail "No source of $wanted: no entry of /etc/apt serves $release${suite:+, so none gives $suite}"

apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
     -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
# As root apt would hand the download to its _apt user, who may not write here.
[ "$(id -u)" -ne 0 ] || apt+=(-o APT::Sandbox::User=root)

# apt's first error, or its last line.
reason() { grep -m 1 '^E: ' "$1" || tail -n 1 "$1"; }

log="$apt_dir/log"
"${apt[@]}" --error-on=any update >"$log" 2>&1 \
  || fail "Cannot read $where: $(reason "$log")"
work="$dir/.fetch-$package"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
(cd "$work" && "${apt[@]}" source "$wanted") >"$log" 2>&1 \
  || fail "Cannot fetch $wanted from $where: $(reason "$log")"
tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$package-*")
[ -n "$tree" ] || fail "apt-get source $wanted unpacked no $package-* tree"
rm -rf "${dir:?}/$(basename "$tree")"
mv "$tree" "$dir/"
