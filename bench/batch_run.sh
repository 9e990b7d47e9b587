#!/usr/bin/env bash
# Many decks at once: DECKS generated decks of CASES cases run by one
# --batch, by one plain run after another, and by xargs -P of plain runs
# (as many at once as processors), RUNS times each in turn, every way's
# reports compared with the others'. Then --compare of two reports of
# COMPARE_CASES cases: an archived copy that agrees (LF line ends, no
# trailing blanks) and one with a number changed every 1000 lines; time
# and peak resident memory, which must not grow with the reports.
#
#   bench/batch_run.sh [BUILD_DIR]
#
# Knobs (environment): DECKS (1000), CASES (100), COMPARE_CASES (100000),
# RUNS (3), JOBS (--batch's -j; default: its own, every processor), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
decks=${DECKS:-1000}
cases=${CASES:-100}
compare_cases=${COMPARE_CASES:-100000}
runs=${RUNS:-3}
jobs=${JOBS:+-j $JOBS}
cpus=$(nproc)

enter_scratch batch

# Ten different decks, each given a hundred names.
for ((s = 0; s < 10; ++s)); do
  python3 "$here/gen_deck" --cases "$cases" --points 9 --levels 3 --option 1 --years 30 --seed "$s" -o "seed$s.dat"
done
mkdir decks
for ((i = 0; i < decks; ++i)); do cp "seed$((i % 10)).dat" "decks/d$i.dat"; done

# The plain runs, one after another and through xargs: the report of
# decks/NAME.dat to OUT/NAME.report.
cat >one_after_another.sh <<'SCRIPT'
floodeval=$1 out=$2
for deck in decks/*.dat; do
  name=${deck##*/}
  "$floodeval" "$deck" "$out/${name%.dat}.report" >/dev/null || exit 1
done
SCRIPT
cat >one_run.sh <<'SCRIPT'
name=${3##*/}
exec "$1" "$3" "$2/${name%.dat}.report" >/dev/null
SCRIPT
cat >side_by_side.sh <<'SCRIPT'
printf '%s\n' decks/*.dat | xargs -P "$3" -n 1 sh one_run.sh "$1" "$2"
SCRIPT

: >times.txt
for ((r = 1; r <= runs; ++r)); do
  rm -rf batch serial xargs && mkdir serial xargs
  # shellcheck disable=SC2086
  a=$("$measure" "$floodeval" --batch batch $jobs decks/*.dat)
  b=$("$measure" sh one_after_another.sh "$floodeval" serial)
  c=$("$measure" sh side_by_side.sh "$floodeval" xargs "$cpus")
  for t in "$a" "$b" "$c"; do [ "$(field "$t" 5)" = 0 ] || { echo "a way of running failed: $t" >&2; exit 1; }; done
  echo "$a $b $c" >>times.txt
done
for ((i = 0; i < decks; ++i)); do
  cmp -s "batch/d$i.report" "serial/d$i.report" && cmp -s "batch/d$i.report" "xargs/d$i.report" ||
    { echo "the reports of decks/d$i.dat differ between the ways of running" >&2; exit 1; }
done

printf '%d decks of %d cases on %d processors, median of %d runs:\n' "$decks" "$cases" "$cpus" "$runs"
line() {
  printf '  %-22s wall %7.3f s  user %7.3f s  sys %7.3f s\n' "$1" \
    "$(awk -v f="$2" '{ print $f }' times.txt | median)" "$(awk -v f="$(($2 + 1))" '{ print $f }' times.txt | median)" \
    "$(awk -v f="$(($2 + 2))" '{ print $f }' times.txt | median)"
}
line "--batch ${jobs:-(every CPU)}" 1
line "one plain run at a time" 6
line "xargs -P$cpus plain runs" 11
printf '  one after another / --batch: %.2f (goal: at least 3 on 4 or more processors)\n' \
  "$(awk '{ print $6 / $1 }' times.txt | median)"
printf '  xargs -P%d / --batch: %.2f\n' "$cpus" "$(awk '{ print $11 / $1 }' times.txt | median)"
rm -rf batch serial xargs decks

echo "--compare: two reports of $compare_cases cases"
deck "$compare_cases" big.dat
"$floodeval" big.dat new.report >/dev/null
sed 's/\r$//; s/ *$//' new.report >agrees.report
awk 'NR % 1000 == 0 { sub(/[0-9]\./, "9.") } { print }' agrees.report >differs.report
for old in agrees differs; do
  : >compare.txt
  for ((r = 1; r <= runs; ++r)); do "$measure" "$floodeval" --compare "$old.report" new.report >>compare.txt; done
  expected=0
  [ "$old" = differs ] && expected=1
  [ "$(field "$(head -1 compare.txt)" 5)" = "$expected" ] || { echo "--compare of $old.report: $(head -1 compare.txt)" >&2; exit 1; }
  printf '  %-8s wall %.3f s  user %.3f s  sys %.3f s  peak %d KiB (reports of %d MiB)\n' "$old" \
    "$(awk '{ print $1 }' compare.txt | median)" "$(awk '{ print $2 }' compare.txt | median)" \
    "$(awk '{ print $3 }' compare.txt | median)" "$(awk '{ print $4 }' compare.txt | sort -n | tail -1)" \
    "$(($(stat -c %s new.report) / 1048576))"
done
"$floodeval" --compare differs.report new.report | tail -1 | sed 's/^/  /'
