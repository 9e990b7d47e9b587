# Helpers the whole-run scripts share; sourced, with $here set to bench/.

# bench_build [BUILD_DIR]: build (BUILD_DIR, build-bench by default, as an
# absolute path), and its floodeval and measure_run.
bench_build() {
  build=$(cd "${1:-build-bench}" && pwd)
  floodeval=$build/app/floodeval
  measure=$build/bench/measure_run
}

# enter_scratch NAME: a new folder under TMPDIR for the script's files, made
# the current one and removed when the script ends.
enter_scratch() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/floodeval-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

# instructions PROGRAM DECK: callgrind's count of instructions for a run
# of DECK. Counts only: valgrind computes long double in double precision,
# so the report written here is not looked at.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" ir_report.txt 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}

# deck CASES FILE: the benchmark deck of CASES cases (9 points, 3 levels,
# option 1, N = 30), the same for every script and every run.
deck() {
  python3 "$here/gen_deck" --cases "$1" --points 9 --levels 3 --option 1 --years 30 --seed 1 -o "$2"
}

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# field LINE N: the Nth blank-separated word of LINE
field() { echo "$1" | awk -v n="$2" '{ print $n }'; }

# size FILE: its bytes
size() { stat -c %s "$1"; }

# pair_medians LABEL_A LABEL_B PAIRS: the medians of interleaved pairs of
# measure_run lines (fields 1-5 the first command, 6-10 the second): wall,
# user and system seconds, and the highest peak resident size, of each.
pair_medians() {
  printf '  %-8s wall %.3f s  user %.3f s  sys %.3f s  peak %d KiB\n' "$1" \
    "$(awk '{ print $1 }' "$3" | median)" "$(awk '{ print $2 }' "$3" | median)" \
    "$(awk '{ print $3 }' "$3" | median)" "$(awk '{ print $4 }' "$3" | sort -n | tail -1)"
  printf '  %-8s wall %.3f s  user %.3f s  sys %.3f s  peak %d KiB\n' "$2" \
    "$(awk '{ print $6 }' "$3" | median)" "$(awk '{ print $7 }' "$3" | median)" \
    "$(awk '{ print $8 }' "$3" | median)" "$(awk '{ print $9 }' "$3" | sort -n | tail -1)"
}
