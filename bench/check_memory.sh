#!/usr/bin/env bash
# The deck check's memory: --check on a deck of about 32 MiB (the
# generated levels give a few warnings), then on the same deck with a
# warning more in every case, beside the plain run on the same
# deck; then --check on the endless NUL bytes of /dev/zero. Peak resident
# memory and wall time from GNU time; the goal is a peak under 16 MiB,
# whatever the deck's size. Last, the check against the run of the same
# deck on one processor: the goal is at most 0.6 of its time.
#
#   bench/check_memory.sh [BUILD_DIR]
#
# Knobs (environment): CHECK_CASES (100000, about 32 MiB), CHECK_RUNS (5
# rounds of the check against the run on one processor), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
cases=${CHECK_CASES:-100000}
goal_kib=16384

enter_scratch check

# peak_of OUTPUT COMMAND...: "peak_kib wall_s status", the output kept in OUTPUT
peak_of() {
  local out=$1
  shift
  local status=0
  /usr/bin/time -f '%M %e' -o time.txt "$@" >"$out" 2>/dev/null </dev/null || status=$?
  echo "$(tail -1 time.txt) $status"
}

line() {
  local what=$1 m=$2
  local peak
  peak=$(field "$m" 1)
  printf '  %-34s peak %7d KiB  wall %6.2f s  status %d%s\n' "$what" "$peak" "$(field "$m" 2)" \
    "$(field "$m" 3)" "$([ "$peak" -lt "$goal_kib" ] || echo '  (over the goal)')"
}

deck "$cases" deck.dat
# One warning a case: a character beyond the count card's fields.
sed 's/^    9    3$/    9    3   x/' deck.dat >warned.dat
echo "check: $cases cases, $(($(stat -c %s deck.dat) / 1024)) KiB deck; goal: a peak under $goal_kib KiB"
for d in deck warned; do
  line "--check $d.dat" "$(peak_of findings.txt "$floodeval" --check $d.dat)"
  printf '  %-34s %d lines, %d KiB\n' "  findings written" "$(wc -l <findings.txt)" \
    "$(($(stat -c %s findings.txt) / 1024))"
done
line "the run on the same deck (scale)" "$(peak_of stdout.txt "$floodeval" deck.dat report.txt)"
line "--check /dev/zero" "$(peak_of findings.txt "$floodeval" --check /dev/zero)"

# The check against the run on one processor, in interleaved rounds; the
# run writes a new report each time, as whole_run.sh times it.
: >pairs.txt
for ((i = 1; i <= ${CHECK_RUNS:-5}; ++i)); do
  a=$(taskset -c 0 /usr/bin/time -f '%e' -o time.txt "$floodeval" --check deck.dat >findings.txt 2>/dev/null </dev/null; tail -1 time.txt)
  rm -f report.txt
  b=$(taskset -c 0 /usr/bin/time -f '%e' -o time.txt "$floodeval" deck.dat report.txt >stdout.txt 2>/dev/null </dev/null; tail -1 time.txt)
  echo "$a $b" >>pairs.txt
done
printf 'one processor (taskset -c 0), median of %d interleaved rounds:\n' "${CHECK_RUNS:-5}"
printf '  --check %.2f s, the run %.2f s, ratio %.2f (goal: at most 0.6)\n' \
  "$(awk '{ print $1 }' pairs.txt | median)" "$(awk '{ print $2 }' pairs.txt | median)" \
  "$(awk '{ print $1 / $2 }' pairs.txt | median)"
