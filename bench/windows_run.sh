#!/usr/bin/env bash
# The Windows program under Wine beside the native Linux program, for
# scale only: the same generated deck in interleaved pairs, then the
# start-up of each on an END-only deck. Wine's own costs (its loader, the
# server it talks to, the mapping of Windows calls onto Linux ones) are in
# every Wine figure; the server is kept running for the whole measurement,
# so that no run pays for starting it.
#
#   bench/windows_run.sh [BUILD_DIR [WINDOWS_EXE]]
#
# BUILD_DIR is a native build with the benchmarks (build-bench), and
# WINDOWS_EXE the cross-built program (build-windows/floodeval.exe).
# Knobs (environment): CASES (100000), RUNS (5 pairs), STARTUP_RUNS (21
# pairs), WINEPREFIX (an initialised prefix), TMPDIR.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
bench_build "${1:-}"
exe=$(cd "$(dirname "${2:-build-windows/floodeval.exe}")" && pwd)/$(basename "${2:-build-windows/floodeval.exe}")
cases=${CASES:-100000}
runs=${RUNS:-5}
startup_runs=${STARTUP_RUNS:-21}
export WINEDEBUG=-all

work=$(mktemp -d "${TMPDIR:-/tmp}/floodeval-bench-windows.XXXXXX")
wineserver -p
trap 'wineserver -k || true; rm -rf "$work"' EXIT
cd "$work"


echo "deck: $cases cases, 9 points, 3 levels, option 1, N = 30"
deck "$cases" deck.dat
deck 0 end_only.dat

# Both reports, which must be one; these runs also bring deck, programs
# and Wine into the page cache.
"$measure" "$floodeval" deck.dat native.txt >/dev/null
"$measure" wine "$exe" deck.dat windows.txt >/dev/null
cmp -s native.txt windows.txt || { echo "the two programs wrote different reports" >&2; exit 1; }

: >pairs.txt
for ((i = 1; i <= runs; ++i)); do
  rm -f native.txt windows.txt
  a=$("$measure" "$floodeval" deck.dat native.txt)
  b=$("$measure" wine "$exe" deck.dat windows.txt)
  [ "$(field "$a" 5)" = 0 ] && [ "$(field "$b" 5)" = 0 ] || { echo "a run failed: $a / $b" >&2; exit 1; }
  echo "$a $b" >>pairs.txt
done
cmp -s native.txt windows.txt || { echo "the timed runs wrote different reports" >&2; exit 1; }
printf 'whole run, median of %d interleaved pairs:\n' "$runs"
printf '  Linux program      wall %.3f s  user %.3f s  sys %.3f s\n' \
  "$(awk '{ print $1 }' pairs.txt | median)" "$(awk '{ print $2 }' pairs.txt | median)" \
  "$(awk '{ print $3 }' pairs.txt | median)"
printf '  Windows under Wine wall %.3f s  user %.3f s  sys %.3f s\n' \
  "$(awk '{ print $6 }' pairs.txt | median)" "$(awk '{ print $7 }' pairs.txt | median)" \
  "$(awk '{ print $8 }' pairs.txt | median)"
printf '  ratio Wine / Linux: %.2f\n' "$(awk '{ print $6 / $1 }' pairs.txt | median)"
printf '  peak resident size: Linux %d KiB, Windows under Wine %d KiB (Wine itself included)\n' \
  "$(awk '{ print $4 }' pairs.txt | sort -n | tail -1)" "$(awk '{ print $9 }' pairs.txt | sort -n | tail -1)"

: >startup.txt
for ((i = 1; i <= startup_runs; ++i)); do
  a=$("$measure" "$floodeval" end_only.dat unused.txt)
  b=$("$measure" wine "$exe" end_only.dat unused.txt)
  echo "$a $b" >>startup.txt
done
[ ! -e unused.txt ] || { echo "an END-only deck wrote a report" >&2; exit 1; }
printf 'start-up (END-only deck), median of %d pairs: Linux %.1f ms, Windows under Wine %.1f ms\n' \
  "$startup_runs" "$(awk '{ print $1 * 1000 }' startup.txt | median)" "$(awk '{ print $6 * 1000 }' startup.txt | median)"
