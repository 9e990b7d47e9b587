#!/usr/bin/env bash
# `make` configures the default preset's folder again until a configure has
# succeeded: a folder whose configure failed (a cache, but no stamp) is
# configured on the next make, one that succeeded is not, unless the
# presets changed since. The Makefile and the presets are copied, so that
# the real build folder is left alone; `make -n` only shows the plan.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/Makefile" "$source_dir/CMakePresets.json" "$work/"

mkdir "$work/build"
touch "$work/build/CMakeCache.txt"
plan=$(make -n -C "$work" build)
grep -q -- "cmake --preset default" <<<"$plan" ||
  { echo "after a failed configure, make does not configure again:"; echo "$plan"; exit 1; }

touch "$work/build/configured.stamp"
plan=$(make -n -C "$work" build)
if grep -q -- "cmake --preset" <<<"$plan"; then
  echo "after a configure that succeeded, make configures again:"; echo "$plan"; exit 1
fi

touch -d '1 hour ago' "$work/build/configured.stamp"
plan=$(make -n -C "$work" build)
grep -q -- "cmake --preset default" <<<"$plan" ||
  { echo "after the presets changed, make does not configure again:"; echo "$plan"; exit 1; }
echo "make configures again only after a failed configure or a change of the presets"
