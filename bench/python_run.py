#!/usr/bin/env python3
"""floodeval.run from Python against the C interface it calls and against
the program as a process, on one deck in a loop; then, side by side on a
run of many cases (the bench deck), the run itself, .cases and to_frames()
on fresh runs, and what to_frames() adds to the process. Medians of
several rounds; run under the Python that has the floodeval wheel
installed.

    bench/python_run.py --deck DECK --api-loop API_LOOP --program FLOODEVAL [--cases 10000]

Knobs: --calls (per round, 2000), --rounds (7), --process-calls (200).
The goals on 10,000 cases: to_frames() at most 0.5 times the run and at
most 150 MB more in the process (its peak resident size while it builds
the frames, against its resident size before); all of .cases at most
0.3 s.
"""

from __future__ import annotations

import argparse
import ctypes
import gc
import os
import statistics
import subprocess
import sys
import tempfile
import time
import tracemalloc
from pathlib import Path

import floodeval
from floodeval import _library

HERE = Path(__file__).resolve().parent


def per_call(fn, calls: int, rounds: int) -> float:
    """The median over `rounds` of the microseconds per call of `fn`."""
    fn()
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(calls):
            fn()
        times.append((time.perf_counter() - start) / calls * 1e6)
    return statistics.median(times)


def main() -> None:
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--deck", required=True)
    p.add_argument("--api-loop", required=True)
    p.add_argument("--program", required=True)
    p.add_argument("--cases", type=int, default=10000)
    p.add_argument("--calls", type=int, default=2000)
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--process-calls", type=int, default=200)
    a = p.parse_args()

    deck = Path(a.deck).read_bytes()
    print(f"Python {sys.version.split()[0]}, floodeval {floodeval.__version__}, deck {a.deck} ({len(deck)} bytes)")

    def api(outputs: int) -> float:
        out = subprocess.run([a.api_loop, a.deck, str(a.calls), str(a.rounds), str(outputs)],
                             check=True, capture_output=True, text=True)
        return float(out.stdout)

    c_plain = api(0)
    # What floodeval.run asks for: the tables, and the titles as bytes.
    asked = _library.TABLES | _library.TITLES
    c_tables = api(asked)
    lib = _library._lib
    options = _library.make_options(b"deck.dat", b"report.txt", asked)

    def bare() -> None:
        lib.floodeval_free(lib.floodeval_run_deck(deck, len(deck), ctypes.byref(options)))

    py_bare = per_call(bare, a.calls, a.rounds)
    py_run = per_call(lambda: floodeval.run(deck), a.calls, a.rounds)
    py_report = per_call(lambda: floodeval.run(deck).report, a.calls, a.rounds)
    py_cases = per_call(lambda: floodeval.run(deck).cases, a.calls, a.rounds)
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "deck.dat")
        Path(path).write_bytes(deck)
        report = os.path.join(work, "report.txt")
        process = per_call(lambda: subprocess.run([a.program, path, report], stdout=subprocess.DEVNULL, check=True),
                           a.process_calls, a.rounds)

    print(f"  C interface, report only            {c_plain:9.1f} us/call")
    print(f"  C interface, report and tables      {c_tables:9.1f} us/call  (what floodeval.run asks for)")
    print(f"  the same call through ctypes        {py_bare:9.1f} us/call")
    print(f"  floodeval.run                       {py_run:9.1f} us/call  ({py_run / c_tables:.2f}x the C interface's)")
    print(f"  floodeval.run, then .report         {py_report:9.1f} us/call  ({py_report / c_tables:.2f}x)")
    print(f"  floodeval.run, then .cases          {py_cases:9.1f} us/call  ({py_cases / c_tables:.2f}x)")
    print(f"  subprocess.run of the program       {process:9.1f} us/call  ({process / py_run:.0f}x floodeval.run)")

    with tempfile.TemporaryDirectory() as work:
        big = os.path.join(work, "big.dat")
        subprocess.run([sys.executable, str(HERE / "gen_deck"), "--cases", str(a.cases), "--points", "9",
                        "--levels", "3", "--option", "1", "--years", "30", "--seed", "1", "-o", big], check=True)
        big_deck = Path(big).read_bytes()
    many_cases(big_deck, a.rounds)


def resident_bytes() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def peak_bytes() -> int:
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def reset_peak() -> bool:
    """The peak resident size set back to the resident size now (Linux
    4.0 on); False where that is refused."""
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def many_cases(deck: bytes, rounds: int) -> None:
    """The run, .cases and to_frames() of the same deck, in turn, on fresh
    runs, round after round; then the memory to_frames() adds."""
    try:
        import pandas  # noqa: F401
    except ImportError:
        pandas = None
    ran, cases, frames = [], [], []
    for _ in range(rounds):
        gc.collect()
        start = time.perf_counter()
        r = floodeval.run(deck, check=True)
        ran.append(time.perf_counter() - start)
        start = time.perf_counter()
        made = r.cases
        cases.append(time.perf_counter() - start)
        if pandas is not None:
            r = floodeval.run(deck, check=True)
            start = time.perf_counter()
            f = r.to_frames()
            frames.append(time.perf_counter() - start)
            del f
        del r, made
    run_time = statistics.median(ran)
    cases_time = statistics.median(cases)
    print(f"  {len(floodeval.run(deck).cases)} cases (9 points, 3 levels, 30 years), medians of {rounds} fresh runs:")
    print(f"    floodeval.run                     {run_time:9.3f} s")
    print(f"    all of .cases                     {cases_time:9.3f} s   (goal: at most 0.3 s)")
    if pandas is None:
        print("    pandas is not installed: no to_frames")
        return
    frames_time = statistics.median(frames)
    print(f"    to_frames()                       {frames_time:9.3f} s   ({frames_time / run_time:.2f}x the run; "
          f"goal: at most 0.5x)")
    # Memory: a fresh run, then its frames, kept.
    r = floodeval.run(deck, check=True)
    gc.collect()
    before = resident_bytes()
    exact = reset_peak()
    f = r.to_frames()
    grown = (peak_bytes() if exact else resident_bytes()) - before
    rows = sum(len(v) for v in f.values())
    del f
    # What it allocates, at its peak, whether or not the process had the
    # room already (numpy and pandas tell tracemalloc of their blocks).
    r = floodeval.run(deck, check=True)
    gc.collect()
    tracemalloc.start()
    f = r.to_frames()
    allocated = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    print(f"    to_frames() adds {grown / 1e6:9.1f} MB to the process ({'peak' if exact else 'resident'} size; "
          f"goal: at most 150 MB) and allocates {allocated / 1e6:.1f} MB at its peak, for {rows} rows")


if __name__ == "__main__":
    main()
