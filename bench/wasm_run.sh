#!/usr/bin/env bash
# The WebAssembly build under node against the native build, in one run:
# the same generated deck, timed in interleaved pairs, and the two reports
# compared byte for byte.
#
#   bench/wasm_run.sh NATIVE_PROGRAM WASM_PROGRAM_JS
#
# Knobs (environment): CASES (100000), RUNS (5 pairs), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
native=$(realpath "$1")
wasm=$(realpath "$2")
cases=${CASES:-100000}
runs=${RUNS:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/floodeval-bench-wasm.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# seconds CMD...: the wall time of one run, which must end normally
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

echo "deck: $cases cases, 9 points, 3 levels, option 1, N = 30"
deck "$cases" deck.dat

: >pairs.txt
for ((i = 1; i <= runs; ++i)); do
  rm -f native.txt wasm.txt
  a=$(seconds "$native" deck.dat native.txt)
  b=$(seconds node "$wasm" deck.dat wasm.txt)
  echo "$a $b" >>pairs.txt
done
cmp native.txt wasm.txt || { echo "the two builds wrote different reports" >&2; exit 1; }
echo "report: $(stat -c %s native.txt) bytes, the same from both builds"

printf 'median of %d interleaved pairs:\n' "$runs"
printf '  native      %8.3f s\n' "$(awk '{ print $1 }' pairs.txt | median)"
printf '  node, wasm  %8.3f s\n' "$(awk '{ print $2 }' pairs.txt | median)"
printf '  ratio       %8.2f (node / native, per pair)\n' "$(awk '{ print $2 / $1 }' pairs.txt | median)"
