#!/usr/bin/env bash
# The whole run against the I/O floor: floodeval on a generated deck, timed
# in turn with `dd bs=1024` copying the same report bytes; start-up against
# /bin/true; peak resident size for several deck sizes; instructions per
# case from callgrind.
#
#   bench/whole_run.sh [BUILD_DIR]
#
# Knobs (environment): CASES (100000), RUNS (7 pairs), STARTUP_RUNS (101
# pairs), RSS_CASES ("1000 1000000"), IR_CASES (1000), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-bench}" && pwd)
floodeval=$build/app/floodeval
measure=$build/bench/measure_run
cases=${CASES:-100000}
runs=${RUNS:-7}
startup_runs=${STARTUP_RUNS:-101}
rss_cases=${RSS_CASES:-"1000 1000000"}
ir_cases=${IR_CASES:-1000}

work=$(mktemp -d "${TMPDIR:-/tmp}/floodeval-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

deck() {  # deck CASES FILE: 9 points, 3 levels, option 1, N = 30
  python3 "$here/gen_deck" --cases "$1" --points 9 --levels 3 --option 1 --years 30 --seed 1 -o "$2"
}

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

field() { echo "$1" | awk -v n="$2" '{ print $n }'; }

echo "deck: $cases cases, 9 points, 3 levels, option 1, N = 30"
deck "$cases" deck.dat
deck 0 end_only.dat

# The reference report; this run also brings deck and program into the
# page cache.
"$measure" "$floodeval" deck.dat reference.txt >/dev/null
report_bytes=$(stat -c %s reference.txt)
echo "report: $report_bytes bytes, $((report_bytes / cases)) per case"

: >pairs.txt
for ((i = 1; i <= runs; ++i)); do
  rm -f report.txt copy.txt
  a=$("$measure" "$floodeval" deck.dat report.txt)
  b=$("$measure" dd if=reference.txt of=copy.txt bs=1024)
  [ "$(field "$a" 5)" = 0 ] || { echo "floodeval failed: $a" >&2; exit 1; }
  [ "$(field "$b" 5)" = 0 ] || { echo "dd failed: $b" >&2; exit 1; }
  echo "$a $b" >>pairs.txt
done
cmp -s report.txt reference.txt || { echo "the timed runs wrote another report" >&2; exit 1; }
cmp -s copy.txt reference.txt || { echo "dd copied other bytes" >&2; exit 1; }
rm -f report.txt copy.txt

ratio=$(awk '{ print $1 / $6 }' pairs.txt | median)
printf 'whole run, median of %d interleaved pairs:\n' "$runs"
printf '  floodeval  wall %.3f s  user %.3f s  sys %.3f s\n' \
  "$(awk '{ print $1 }' pairs.txt | median)" "$(awk '{ print $2 }' pairs.txt | median)" \
  "$(awk '{ print $3 }' pairs.txt | median)"
printf '  dd bs=1024 wall %.3f s  user %.3f s  sys %.3f s\n' \
  "$(awk '{ print $6 }' pairs.txt | median)" "$(awk '{ print $7 }' pairs.txt | median)" \
  "$(awk '{ print $8 }' pairs.txt | median)"
printf '  ratio floodeval / dd: %.3f (goal: at most 1.5)\n' "$ratio"

: >startup.txt
for ((i = 1; i <= startup_runs; ++i)); do
  a=$("$measure" "$floodeval" end_only.dat unused.txt)
  b=$("$measure" /bin/true)
  echo "$a $b" >>startup.txt
done
[ ! -e unused.txt ] || { echo "an END-only deck wrote a report" >&2; exit 1; }
printf 'start-up (END-only deck), median of %d pairs:\n' "$startup_runs"
printf '  floodeval %.3f ms, /bin/true %.3f ms, ratio %.3f (goal: at most 1.3)\n' \
  "$(awk '{ print $1 * 1000 }' startup.txt | median)" "$(awk '{ print $6 * 1000 }' startup.txt | median)" \
  "$(awk '{ print $1 / $6 }' startup.txt | median)"

echo "peak resident size (goal: under 2048 KiB at every size):"
printf '  %8s cases: %6d KiB\n' 0 "$(field "$("$measure" "$floodeval" end_only.dat unused.txt)" 4)"
printf '  %8s cases: %6d KiB\n' "$cases" "$(awk '{ print $4 }' pairs.txt | sort -n | tail -1)"
for n in $rss_cases; do
  deck "$n" rss_deck.dat
  rm -f rss_report.txt
  printf '  %8s cases: %6d KiB\n' "$n" "$(field "$("$measure" "$floodeval" rss_deck.dat rss_report.txt)" 4)"
  rm -f rss_deck.dat rss_report.txt
done

if command -v valgrind >/dev/null; then
  # Counts only: valgrind computes long double in double precision, so
  # the reports written here are not looked at.
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$floodeval" "$1" ir_report.txt 2>&1 >/dev/null |
      awk '/Collected :/ { print $NF }'
  }
  deck "$ir_cases" ir_deck.dat
  with=$(instructions ir_deck.dat)
  without=$(instructions end_only.dat)
  echo "instructions per case (callgrind, $ir_cases cases less an END-only run): $(((with - without) / ir_cases)) (goal: at most 100000)"
  echo "instructions of an END-only run: $without"
else
  echo "instructions per case: valgrind not found, skipped"
fi
