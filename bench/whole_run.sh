#!/usr/bin/env bash
# The whole run against the I/O floor: floodeval on a generated deck, timed
# in turn with `dd bs=1024` copying the same report bytes, on every
# processor and on one (`taskset -c 0`), where `dd bs=65536` is timed too:
# the cost of putting the report into the page cache, which holds still
# where the small blocks' system calls swing with the machine; start-up against /bin/true; peak
# resident size for several deck sizes; instructions per case from
# callgrind; a batch of decks run at once (CPU per case). With a second
# program (an older build, say), the one-processor run and the batch are
# also timed for it, side by side.
#
#   bench/whole_run.sh [BUILD_DIR [OTHER_PROGRAM]]
#
# Knobs (environment): CASES (100000), RUNS (7 pairs), STARTUP_RUNS (101
# pairs), RSS_CASES ("1000 1000000"), IR_CASES (1000), BATCH_DECKS (15),
# BATCH_CASES (20000), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
other=
if [ -n "${2:-}" ]; then other=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); fi
cases=${CASES:-100000}
runs=${RUNS:-7}
startup_runs=${STARTUP_RUNS:-101}
rss_cases=${RSS_CASES:-"1000 1000000"}
ir_cases=${IR_CASES:-1000}
batch_decks=${BATCH_DECKS:-15}
batch_cases=${BATCH_CASES:-20000}

enter_scratch bench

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
  deck "$ir_cases" ir_deck.dat
  with=$(instructions "$floodeval" ir_deck.dat)
  without=$(instructions "$floodeval" end_only.dat)
  echo "instructions per case (callgrind, $ir_cases cases less an END-only run): $(((with - without) / ir_cases)) (goal: at most 12000)"
  echo "instructions of an END-only run: $without"
else
  echo "instructions per case: valgrind not found, skipped"
fi

# One processor: floodeval, dd bs=65536 and dd bs=1024 in turn on
# processor 0 (and the other program, if given).
: >one_core.txt
for ((i = 1; i <= runs; ++i)); do
  rm -f report.txt copy.txt big_copy.txt other.txt
  a=$(taskset -c 0 "$measure" "$floodeval" deck.dat report.txt)
  b=$(taskset -c 0 "$measure" dd if=reference.txt of=copy.txt bs=1024)
  c="0 0 0 0 0"
  if [ -n "$other" ]; then c=$(taskset -c 0 "$measure" "$other" deck.dat other.txt); fi
  d=$(taskset -c 0 "$measure" dd if=reference.txt of=big_copy.txt bs=65536)
  [ "$(field "$a" 5)" = 0 ] && [ "$(field "$b" 5)" = 0 ] && [ "$(field "$c" 5)" = 0 ] && [ "$(field "$d" 5)" = 0 ] ||
    { echo "a one-processor run failed" >&2; exit 1; }
  echo "$a $b $c $d" >>one_core.txt
done
cmp -s report.txt reference.txt && cmp -s copy.txt reference.txt && cmp -s big_copy.txt reference.txt ||
  { echo "a one-processor run wrote another report" >&2; exit 1; }
if [ -n "$other" ]; then cmp -s other.txt reference.txt || { echo "the other program wrote another report" >&2; exit 1; }; fi
rm -f report.txt copy.txt big_copy.txt other.txt
printf 'one processor (taskset -c 0), median of %d interleaved runs:\n' "$runs"
printf '  floodeval %.3f s, dd bs=65536 %.3f s, ratio %.3f (goal: at most 1.5)\n' \
  "$(awk '{ print $1 }' one_core.txt | median)" "$(awk '{ print $16 }' one_core.txt | median)" \
  "$(awk '{ print $1 / $16 }' one_core.txt | median)"
printf '  dd bs=1024 %.3f s, floodeval / dd bs=1024 %.3f (a reference, no goal)\n' \
  "$(awk '{ print $6 }' one_core.txt | median)" "$(awk '{ print $1 / $6 }' one_core.txt | median)"
if [ -n "$other" ]; then
  printf '  other program %.3f s, floodeval / other %.3f\n' \
    "$(awk '{ print $11 }' one_core.txt | median)" "$(awk '{ print $1 / $11 }' one_core.txt | median)"
fi

# A batch: BATCH_DECKS decks run at once, every processor busy. The CPU
# per case is the sum of every run's user and system time.
deck "$batch_cases" batch_deck.dat
batch() {  # batch PROGRAM: prints wall seconds and CPU microseconds per case
  local program=$1 start end k
  rm -f batch_*.out batch_report_*.txt
  start=$(date +%s.%N)
  for ((k = 1; k <= batch_decks; ++k)); do
    "$measure" "$program" batch_deck.dat "batch_report_$k.txt" >"batch_$k.out" &
  done
  wait
  end=$(date +%s.%N)
  cat batch_*.out | awk -v wall="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" -v cases=$((batch_decks * batch_cases)) \
    '$5 != 0 { bad = 1 } { cpu += $2 + $3 } END { if (bad) exit 1; printf "%.3f %.2f\n", wall, cpu * 1e6 / cases }'
  rm -f batch_report_*.txt batch_*.out
}
: >batch.txt
for ((i = 1; i <= 3; ++i)); do
  a=$(batch "$floodeval")
  b="0 0"
  if [ -n "$other" ]; then b=$(batch "$other"); fi
  echo "$a $b" >>batch.txt
done
printf 'batch of %d decks of %d cases at once, median of 3:\n' "$batch_decks" "$batch_cases"
printf '  floodeval      wall %.3f s, CPU %.2f us per case\n' \
  "$(awk '{ print $1 }' batch.txt | median)" "$(awk '{ print $2 }' batch.txt | median)"
if [ -n "$other" ]; then
  printf '  other program  wall %.3f s, CPU %.2f us per case\n' \
    "$(awk '{ print $3 }' batch.txt | median)" "$(awk '{ print $4 }' batch.txt | median)"
fi
