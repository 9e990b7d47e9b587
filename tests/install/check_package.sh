#!/usr/bin/env bash
# Checks a built Debian package: its control fields, the exact list of files
# it ships, and then, unpacked into a scratch folder, the installed tree
# itself (check_install.cmake).
set -euo pipefail

deb=$1
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$deb: $*" >&2
  exit 1
}

arch=$(dpkg --print-architecture)
version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == "floodeval_${version}_${arch}.deb" ]] ||
  fail "the file name does not follow floodeval_${version}_${arch}.deb"

# field NAME PATTERN: the control field must match the shell pattern.
field() {
  local value
  value=$(dpkg-deb -f "$deb" "$1")
  # shellcheck disable=SC2053
  [[ $value == $2 ]] || fail "control field $1 is '$value', expected $2"
}
field Package floodeval
field Architecture "$arch"
field Section science
field Maintainer '?*<*@*>'
field Description 'economic evaluation of flood-protection works*'

expected=$(
  {
    echo ./usr/bin/floodeval
    echo ./usr/share/man/man1/floodeval.1.gz
    echo ./usr/share/doc/floodeval/copyright
    echo ./usr/share/doc/floodeval/changelog.gz
    echo ./usr/share/lintian/overrides/floodeval
    for f in "$source_dir"/examples/*.dat "$source_dir"/examples/*.report "$source_dir"/examples/study.*; do
      echo "./usr/share/doc/floodeval/examples/$(basename "$f")"
    done
  } | sort
)
shipped=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [[ $shipped != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$shipped") >&2 || true
  fail "ships other files than expected (< expected, > shipped)"
fi

# Debian's own checks: no error and no warning, the overrides included
# in the package (each with its reason) aside.
command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
lintian --allow-root --fail-on error,warning "$deb" >&2 || fail "lintian reports errors or warnings"

# The copyright file is the licence in Debian's machine-readable form.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/floodeval/copyright)
[[ $copyright == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"* ]] ||
  fail "the copyright file is not in the machine-readable format"
[[ $copyright == *"License: Expat"* && $copyright == *"Permission is hereby granted"* ]] ||
  fail "the copyright file does not carry the licence"
# The changelog's newest entry is this version.
changelog=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/floodeval/changelog.gz | gzip -dc)
[[ $(head -n 1 <<<"$changelog") == "floodeval ($version) "* ]] ||
  fail "the changelog does not begin with version $version"

dpkg-deb -x "$deb" "$work/root"
# A statically linked program needs no package of shared libraries; one
# that loads any must depend on the C library's.
if readelf -d "$work/root/usr/bin/floodeval" | grep -q NEEDED; then
  field Depends '*libc6*'
else
  field Depends ''
fi
cmake -DPREFIX="$work/root/usr" -DSOURCE_DIR="$source_dir" -DVERSION="$version" \
      -DWORK="$work/check" -DREQUIRE_MANUAL_TOOLS=ON -P "$here/check_install.cmake"
echo "$deb: fields, files, reports and manual page as expected"
