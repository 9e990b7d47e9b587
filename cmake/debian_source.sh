#!/bin/sh
# Debian's source packages, unpacked into a cache folder for the build to
# compile: cmake/debian_libraries.cmake runs this at configure time.
#
#   cmake/debian_source.sh CACHE PACKAGE...
#
# Each PACKAGE is fetched with apt from Debian's own archive, through a
# list of source packages of the project's own (CACHE/apt), so the
# system's apt lists are neither needed nor changed; apt checks every
# file against the archive's signed index. dpkg-source then unpacks it
# with Debian's patches applied, into CACHE/PACKAGE. A package already
# unpacked there is taken as it is, with no network, so a second
# configure, and every other build folder, reuses it. Nothing here asks a
# question; a step that fails (no network, no apt-get or dpkg-source)
# fails the script, and the build with it.
set -eu

suite=bookworm
archive=http://deb.debian.org/debian
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

if [ $# -lt 2 ]; then
  echo "usage: $0 CACHE PACKAGE..." >&2
  exit 2
fi
cache=$1
shift
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

# Build folders configured at once take turns.
exec 9>"$cache/.lock"
if command -v flock >/dev/null; then flock 9; fi

missing=
for package in "$@"; do
  [ -f "$cache/$package/.unpacked" ] || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

for tool in apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is needed to fetch Debian's sources of$missing (dpkg-source: Debian package dpkg-dev)" >&2
    exit 1
  fi
done
if [ ! -f "$keyring" ]; then
  echo "$0: $keyring is missing (Debian package debian-archive-keyring)" >&2
  exit 1
fi

apt_dir=$cache/apt
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$cache/download"
cat >"$apt_dir/sources.list.d/debian-sources.sources" <<EOF
Types: deb-src
URIs: $archive
Suites: $suite
Components: main
Signed-By: $keyring
EOF
apt() {
  apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    -o APT::Sandbox::User=root "$@" </dev/null
}
apt update >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }

for package in $missing; do
  download=$cache/download/$package
  rm -rf "$download" "$cache/$package" "$cache/$package.partial"
  mkdir -p "$download"
  (cd "$download" && apt source --download-only "$package") >"$download.log" 2>&1 ||
    { cat "$download.log" >&2; exit 1; }
  set -- "$download"/*.dsc
  if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    echo "$0: apt fetched no single source package of $package into $download" >&2
    exit 1
  fi
  dsc=$1
  # The archive's index vouches for the files; the key of the one who
  # signed the .dsc is not needed on this machine.
  dpkg-source --no-copy -x "$dsc" "$cache/$package.partial" >"$download.log" 2>&1 ||
    { cat "$download.log" >&2; exit 1; }
  sed -n 's/^Version: //p' "$dsc" >"$cache/$package.partial/.unpacked"
  mv "$cache/$package.partial" "$cache/$package"
  rm -rf "$download" "$download.log"
  echo "$package $(cat "$cache/$package/.unpacked") from Debian's sources, in $cache/$package"
done
# The lists are fetched again when a package is next missing.
rm -rf "$apt_dir/lists" "$cache/download"
