#!/usr/bin/env bash
# Every preset the Makefile's targets and the fuzz script call is one that
# CMakePresets.json defines, of its kind (configure, build or test). The
# plans come from `make -n` in a copy, with no build folder yet, so that
# every step shows.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/Makefile" "$source_dir/CMakePresets.json" "$work/"
cd "$work"

plan=$(make -n test test-sanitize test-threads test-soft test-arm test-windows package-windows test-wasm \
  bench-build bench-wasm bench-python test-python package 2>&1)
plan+=$'\n'$(cat "$source_dir/tests/fuzz/run.sh")

listed() { sed -n 's/^  "\([^"]*\)".*/\1/p'; }
configure=$(cmake --list-presets | listed)
build=$(cmake --build --list-presets | listed)
tests=$(ctest --list-presets | listed)

status=0
check() {  # kind, the presets defined, the pattern of a call
  local kind=$1 defined=$2 pattern=$3 used
  used=$(grep -oE -- "$pattern [a-z0-9-]+" <<<"$plan" | awk '{ print $NF }' | sort -u)
  [ -n "$used" ] || { echo "no $kind preset is called"; status=1; }
  for name in $used; do
    grep -qx -- "$name" <<<"$defined" || { echo "the $kind preset $name is called but not defined"; status=1; }
  done
}
check configure "$configure" 'cmake --preset'
check build "$build" 'cmake --build --preset'
check test "$tests" 'ctest --preset'
[ "$status" -eq 0 ] && echo "every preset called is defined"
exit "$status"
