#!/usr/bin/env bash
# The shared library's ABI against the baseline kept beside this script:
#
#   api/check_abi.sh LIBRARY              compare; fail on any change but additions
#   api/check_abi.sh LIBRARY --baseline   write the baseline from LIBRARY
#
# abidw and abidiff are Debian's abigail-tools. Only the functions the
# library exports and the types of include/ they reach are recorded, with
# source paths relative to the tree, so that any build gives the same file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)
baseline=$here/floodeval-abi.xml
library=$1

for tool in abidw abidiff; do
  command -v "$tool" >/dev/null || { echo "check_abi: $tool is missing (Debian package abigail-tools)" >&2; exit 1; }
done

abi_of() {
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed --exported-interfaces-only \
    --drop-private-types --drop-undefined-syms --type-id-style hash --headers-dir "$tree/include" "$1" |
    sed "s|path='$tree/|path='|"
}

if [ "${2:-}" = --baseline ]; then
  abi_of "$library" >"$baseline"
  echo "check_abi: the baseline is now the ABI of $library"
  exit 0
fi

current=$(mktemp)
trap 'rm -f "$current"' EXIT
abi_of "$library" >"$current"
# Additions left out: whatever else differs is a change an old caller may
# not survive. abidiff's status is a bit set: 1 error, 2 usage, 4 change,
# 8 incompatible change.
status=0
abidiff --no-added-syms "$baseline" "$current" || status=$?
if [ "$status" -ne 0 ]; then
  echo "check_abi: the C interface's ABI differs from api/floodeval-abi.xml (status $status)." >&2
  echo "  A change that old callers cannot take raises FLOODEVAL_VERSION_MAJOR (the soname); a compatible" >&2
  echo "  one (floodeval_options grown at its end) raises FLOODEVAL_VERSION_MINOR. Then record the new ABI:" >&2
  echo "  make abi-baseline." >&2
  exit 1
fi
if ! abidiff "$baseline" "$current" >/dev/null; then
  abidiff --added-fns "$baseline" "$current" || true
  echo "check_abi: functions added, compatibly; raise FLOODEVAL_VERSION_MINOR and record them: make abi-baseline"
fi
echo "check_abi: compatible with api/floodeval-abi.xml"
