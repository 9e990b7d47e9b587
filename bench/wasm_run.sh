#!/usr/bin/env bash
# The WebAssembly build under node against the native build, in one run:
# the same generated deck, timed in interleaved rounds, and the reports
# compared byte for byte. With a native build of the software extended
# backend (-DFLOODEVAL_SOFT_EXTENDED=ON) as well, each round runs it too,
# and the software backend is set against the x87 natively: the same
# arithmetic as the WebAssembly build, without node. Then, where valgrind
# is installed, the two native builds' instructions per case.
#
#   bench/wasm_run.sh NATIVE_PROGRAM WASM_PROGRAM_JS [NATIVE_SOFT_PROGRAM]
#
# Knobs (environment): CASES (20000), RUNS (7 rounds), IR_CASES (1000),
# TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
native=$(realpath "$1")
wasm=$(realpath "$2")
soft=
if [ -n "${3:-}" ]; then soft=$(realpath "$3"); fi
cases=${CASES:-20000}
runs=${RUNS:-7}
ir_cases=${IR_CASES:-1000}

enter_scratch bench-wasm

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

# Each round: native, node, and the software build (0 where there is none).
: >rounds.txt
for ((i = 1; i <= runs; ++i)); do
  rm -f native.txt wasm.txt soft.txt
  a=$(seconds "$native" deck.dat native.txt)
  b=$(seconds node "$wasm" deck.dat wasm.txt)
  c=0
  if [ -n "$soft" ]; then c=$(seconds "$soft" deck.dat soft.txt); fi
  echo "$a $b $c" >>rounds.txt
done
cmp native.txt wasm.txt || { echo "the two builds wrote different reports" >&2; exit 1; }
if [ -n "$soft" ]; then
  cmp native.txt soft.txt || { echo "the software backend wrote a different report" >&2; exit 1; }
fi
echo "report: $(stat -c %s native.txt) bytes, the same from every build"

printf 'median of %d interleaved rounds:\n' "$runs"
printf '  native (x87)          %8.3f s\n' "$(awk '{ print $1 }' rounds.txt | median)"
[ -z "$soft" ] || printf '  native, software      %8.3f s\n' "$(awk '{ print $3 }' rounds.txt | median)"
printf '  node, wasm            %8.3f s\n' "$(awk '{ print $2 }' rounds.txt | median)"
printf '  node / native         %8.2f (per round; goal: at most 3)\n' "$(awk '{ print $2 / $1 }' rounds.txt | median)"
[ -z "$soft" ] || printf '  software / x87        %8.2f (per round, both native)\n' \
  "$(awk '{ print $3 / $1 }' rounds.txt | median)"

[ -n "$soft" ] || exit 0
if ! command -v valgrind >/dev/null; then
  echo "instructions per case: valgrind not found, skipped"
  exit 0
fi
# per_case PROGRAM: instructions per case of a deck of IR_CASES less an
# END-only run.
per_case() {
  echo $((($(instructions "$1" ir_deck.dat) - $(instructions "$1" end_only.dat)) / ir_cases))
}
deck "$ir_cases" ir_deck.dat
deck 0 end_only.dat
hard_ir=$(per_case "$native")
soft_ir=$(per_case "$soft")
echo "instructions per case (callgrind, $ir_cases cases less an END-only run):"
echo "  x87 $hard_ir, software $soft_ir ($(awk -v s="$soft_ir" -v h="$hard_ir" 'BEGIN { printf "%.2f", s / h }') times)"
