#!/usr/bin/env bash
# The export options against the plain run: a run with --json and --csv
# timed in turn with the same run without them, on one generated deck; the
# sizes of the files; a run with --xlsx, its time and peak resident size;
# then --html on a smaller deck, with the page's size
# and the time the system's headless Chromium takes to open it.
#
#   bench/exports.sh [BUILD_DIR]
#
# Knobs (environment): CASES (100000), HTML_CASES (10000), RUNS (7 pairs),
# TMPDIR. The page is opened by tests/browser/page_open_time.mjs, whose npm
# packages `make bench` installs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
cases=${CASES:-100000}
html_cases=${HTML_CASES:-10000}
runs=${RUNS:-7}

enter_scratch exports

echo "exports: $cases cases, 9 points, 3 levels, option 1, N = 30"
deck "$cases" deck.dat
"$measure" "$floodeval" deck.dat reference.txt >/dev/null

: >pairs.txt
for ((i = 1; i <= runs; ++i)); do
  rm -f report.txt plain.txt out.json out.csv
  a=$("$measure" "$floodeval" --json out.json --csv out.csv deck.dat report.txt)
  b=$("$measure" "$floodeval" deck.dat plain.txt)
  [ "$(field "$a" 5)" = 0 ] || { echo "the run with exports failed: $a" >&2; exit 1; }
  [ "$(field "$b" 5)" = 0 ] || { echo "the plain run failed: $b" >&2; exit 1; }
  echo "$a $b" >>pairs.txt
done
cmp -s report.txt reference.txt || { echo "the run with exports wrote another report" >&2; exit 1; }
cmp -s plain.txt reference.txt || { echo "the plain run wrote another report" >&2; exit 1; }

printf 'with --json --csv against the plain run, median of %d interleaved pairs:\n' "$runs"
pair_medians exports plain pairs.txt
printf '  ratio wall %.3f (goal: at most 1.5), ratio cpu %.3f\n' \
  "$(awk '{ print $1 / $6 }' pairs.txt | median)" "$(awk '{ print ($2 + $3) / ($7 + $8) }' pairs.txt | median)"
printf '  report %d bytes, JSON %d bytes, CSV %d bytes\n' \
  "$(size reference.txt)" "$(size out.json)" "$(size out.csv)"
# The workbook, once: its time and peak resident size against the plain
# run's (its library's constant-memory mode keeps one row a sheet).
a=$("$measure" "$floodeval" --xlsx out.xlsx deck.dat report.txt)
b=$("$measure" "$floodeval" deck.dat plain.txt)
if [ "$(field "$a" 5)" = 0 ]; then
  printf '  run with --xlsx  wall %.3f s, peak %d KiB (plain run %.3f s, %d KiB), workbook %d bytes\n' \
    "$(field "$a" 1)" "$(field "$a" 4)" "$(field "$b" 1)" "$(field "$b" 4)" "$(size out.xlsx)"
else
  echo "  --xlsx: not in this build"
fi
rm -f deck.dat reference.txt report.txt plain.txt out.json out.csv out.xlsx

echo "page: $html_cases cases"
deck "$html_cases" page_deck.dat
a=$("$measure" "$floodeval" --html page.html page_deck.dat page_report.txt)
[ "$(field "$a" 5)" = 0 ] || { echo "the run with --html failed: $a" >&2; exit 1; }
printf '  run with --html  wall %.3f s, page %d bytes (%d per case)\n' \
  "$(field "$a" 1)" "$(size page.html)" "$(($(size page.html) / html_cases))"
printf '  chromium: %s\n' "$(node "$here/../tests/browser/page_open_time.mjs" page.html)"
