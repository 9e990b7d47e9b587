# Helpers the whole-run scripts share; sourced, with $here set to bench/.

# deck CASES FILE: the benchmark deck of CASES cases (9 points, 3 levels,
# option 1, N = 30), the same for every script and every run.
deck() {
  python3 "$here/gen_deck" --cases "$1" --points 9 --levels 3 --option 1 --years 30 --seed 1 -o "$2"
}

# median of the numbers on standard input
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# field LINE N: the Nth blank-separated word of LINE
field() { echo "$1" | awk -v n="$2" '{ print $n }'; }
