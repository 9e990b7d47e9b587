#!/usr/bin/env bash
# The library against the program: floodeval_run_deck on the example deck
# in a loop, time per call, beside the whole program run on the same deck
# (process start-up included) and /bin/true.
#
#   bench/library_run.sh [BUILD_DIR]
#
# Knobs (environment): CALLS (2000), RUNS (101 pairs).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
calls=${CALLS:-2000}
runs=${RUNS:-101}
deck=$here/../examples/example.dat

enter_scratch bench

per_call=$("$build/bench/api_loop" "$deck" "$calls" 5)
: >pairs.txt
for ((i = 1; i <= runs; ++i)); do
  a=$("$measure" "$floodeval" "$deck" report.txt)
  b=$("$measure" /bin/true)
  echo "$a $b" >>pairs.txt
done
printf 'the example deck, library against program:\n'
printf '  floodeval_run_deck: %.2f us per call (%d calls in a loop)\n' "$per_call" "$calls"
printf '  the program, process start-up included: %.1f us (median of %d); /bin/true %.1f us\n' \
  "$(awk '{ print $1 * 1e6 }' pairs.txt | median)" "$runs" "$(awk '{ print $6 * 1e6 }' pairs.txt | median)"
