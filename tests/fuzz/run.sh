#!/usr/bin/env bash
# Builds the fuzz harnesses with clang's libFuzzer and runs each one for a
# bounded time on a copy of the seed corpora.
# Usage: run.sh SECONDS JOBS [HARNESS...] (every harness when none is named)
set -euo pipefail
seconds=${1:-60}
jobs=${2:-1}
shift $(($# < 2 ? $# : 2))
harnesses=${*:-field_editing run deck_check study api report_compare}
top=$(cd "$(dirname "$0")/../.." && pwd)
build="$top/build-fuzz"
found=0

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  apt-get update -qq && apt-get install -y -qq clang libclang-rt-dev >/dev/null
fi
command -v clang++ >/dev/null || { echo "clang++ is missing and could not be installed" >&2; exit 1; }
# The fuzz preset: clang, the harnesses, no tests. BUILD_JOBS sets the build's jobs.
(cd "$top" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "${BUILD_JOBS:-$(nproc)}" >/dev/null)

for harness in $harnesses; do
  corpus="$build/corpus/$harness"
  case $harness in
    field_editing) seeds="$top/tests/fuzz/corpus/fields" ;;
    study) seeds="$top/tests/fuzz/corpus/study" ;;
    api) seeds="$top/tests/fuzz/corpus/api" ;;
    report_compare) seeds="$top/tests/fuzz/corpus/compare" ;;
    *) seeds="$top/tests/fuzz/corpus/run" ;;
  esac
  # A comparison's cost follows its listing: a report of a case or two,
  # read in pieces of 1 to 256 bytes, crosses every boundary a longer one
  # would. The C interface's harness runs a deck up to three times: four
  # of the deck's 1024-byte blocks are enough to cross theirs.
  case $harness in
    report_compare) max_len=2048 ;;
    api) max_len=4096 ;;
    *) max_len=20000 ;;
  esac
  mkdir -p "$corpus" "$build/findings/$harness"
  cp -n "$seeds"/* "$corpus"/
  echo "== $harness: $seconds s, $jobs job(s)"
  # -close_fd_mask=3 keeps the program's own reports off the fuzzer's log.
  # A worker that ends other than normally is a finding too, whatever it left.
  status=0
  (cd "$build/findings/$harness" &&
    "$build/tests/fuzz/${harness}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -close_fd_mask=3 -print_final_stats=1 -jobs="$jobs" -workers="$jobs" "$corpus" >run.log 2>&1) || status=$?
  grep -E 'Done|stat::number_of_executed_units|SUMMARY|ERROR|crash-|timeout-|oom-' "$build/findings/$harness/run.log" || true
  # A finding of any one kind counts; the other harnesses still run.
  if [ "$status" -ne 0 ] || [ -n "$(find "$build/findings/$harness" -maxdepth 1 \( -name 'crash-*' -o \
    -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) -print -quit)" ]; then
    echo "findings in $build/findings/$harness"
    found=1
  fi
done
exit "$found"
