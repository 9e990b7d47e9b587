#!/usr/bin/env bash
# The library against the program: floodeval_run_deck on the example deck
# in a loop, time per call, beside the whole program run on the same deck
# (process start-up included) and /bin/true; then the tables: a generated
# deck through floodeval_run_deck with FLOODEVAL_TABLES against without,
# the time of the call (the handle freed included) and the process's peak
# resident size.
#
#   bench/library_run.sh [BUILD_DIR]
#
# Knobs (environment): CALLS (2000), RUNS (101 pairs), CASES (100000),
# TABLE_RUNS (7 pairs).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
calls=${CALLS:-2000}
runs=${RUNS:-101}
cases=${CASES:-100000}
table_runs=${TABLE_RUNS:-7}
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

# FLOODEVAL_TABLES is 512; the call's time in microseconds, a pair a line.
deck "$cases" tables_deck.dat
: >tables.txt
for ((i = 1; i <= table_runs; ++i)); do
  echo "$("$build/bench/api_loop" tables_deck.dat 1 1) $("$build/bench/api_loop" tables_deck.dat 1 1 512)" >>tables.txt
done
plain_peak=$(field "$("$measure" "$build/bench/api_loop" tables_deck.dat 1 1)" 4)
tables_peak=$(field "$("$measure" "$build/bench/api_loop" tables_deck.dat 1 1 512)" 4)
printf 'the tables: %d cases through floodeval_run_deck, median of %d interleaved pairs:\n' "$cases" "$table_runs"
printf '  without %.3f s, with FLOODEVAL_TABLES %.3f s, ratio %.3f (goal: at most 1.10)\n' \
  "$(awk '{ print $1 / 1e6 }' tables.txt | median)" "$(awk '{ print $2 / 1e6 }' tables.txt | median)" \
  "$(awk '{ print $2 / $1 }' tables.txt | median)"
printf '  peak resident size without %d KiB, with %d KiB\n' "$plain_peak" "$tables_peak"
