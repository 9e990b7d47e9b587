#!/usr/bin/env bash
# --write-deck on a 100,000-case study against a run of the deck it writes:
# the study as a run's own --json output (year tables and all), as JSON
# with the input fields only, and as CSV. Each deck written must give the
# report of the generated deck, byte for byte.
#
#   bench/write_deck.sh [BUILD_DIR]
#
# Knobs (environment): CASES (100000), RUNS (5 pairs), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
cases=${CASES:-100000}
runs=${RUNS:-5}

enter_scratch write-deck

echo "write-deck: $cases cases, 9 points, 3 levels, option 1, N = 30"
deck "$cases" deck.dat
"$measure" "$floodeval" --json run.json deck.dat reference.txt >/dev/null
python3 "$here/deck_to_study" deck.dat -o inputs.json
python3 "$here/deck_to_study" deck.dat --csv -o inputs.csv

for study in run.json inputs.json inputs.csv; do
  : >pairs.txt
  for ((k = 1; k <= runs; ++k)); do
    rm -f written.dat report.txt
    a=$("$measure" "$floodeval" --write-deck "$study" written.dat)
    b=$("$measure" "$floodeval" written.dat report.txt)
    [ "$(field "$a" 5)" = 0 ] || { echo "--write-deck $study failed: $a" >&2; exit 1; }
    [ "$(field "$b" 5)" = 0 ] || { echo "the run of the deck from $study failed: $b" >&2; exit 1; }
    echo "$a $b" >>pairs.txt
  done
  cmp -s report.txt reference.txt || { echo "the deck from $study gives another report" >&2; exit 1; }
  printf '%s (%d bytes), median of %d interleaved pairs:\n' "$study" "$(size "$study")" "$runs"
  pair_medians writing running pairs.txt
  printf '  ratio wall %.3f (goal: at most 1.2)\n' "$(awk '{ print $1 / $6 }' pairs.txt | median)"
done
