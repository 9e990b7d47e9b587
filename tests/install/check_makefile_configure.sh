#!/usr/bin/env bash
# `make` configures the build folder again until a configure has succeeded:
# a folder whose configure failed (a cache, but no stamp) is configured on
# the next make, one that succeeded is not.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/failed"
touch "$work/failed/CMakeCache.txt"
plan=$(make -n -C "$source_dir" build BUILD="$work/failed")
grep -q -- "cmake -S . -B $work/failed" <<<"$plan" ||
  { echo "after a failed configure, make does not configure again:"; echo "$plan"; exit 1; }

mkdir "$work/done"
touch "$work/done/CMakeCache.txt" "$work/done/configured.stamp"
plan=$(make -n -C "$source_dir" build BUILD="$work/done")
if grep -q -- "cmake -S . -B" <<<"$plan"; then
  echo "after a configure that succeeded, make configures again:"; echo "$plan"; exit 1
fi
echo "make configures again only after a failed configure"
