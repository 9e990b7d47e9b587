#!/usr/bin/env python3
"""floodeval.run from Python against the C interface it calls and against
the program as a process, on one deck in a loop; then to_frames() on a run
of many cases. Medians of several rounds; run under the Python that has
the floodeval wheel installed.

    bench/python_run.py --deck DECK --api-loop API_LOOP --program FLOODEVAL [--cases 10000]

Knobs: --calls (per round, 2000), --rounds (7), --process-calls (200).
"""

from __future__ import annotations

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time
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
    c_json = api(_library.JSON)
    lib = _library._lib
    options = _library.make_options(b"deck.dat", b"report.txt", _library.JSON)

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
    print(f"  C interface, report and JSON        {c_json:9.1f} us/call  (what floodeval.run asks for)")
    print(f"  the same call through ctypes        {py_bare:9.1f} us/call")
    print(f"  floodeval.run                       {py_run:9.1f} us/call  ({py_run / c_json:.2f}x the C interface's)")
    print(f"  floodeval.run, then .report         {py_report:9.1f} us/call  ({py_report / c_json:.2f}x)")
    print(f"  floodeval.run, then .cases          {py_cases:9.1f} us/call  ({py_cases / c_json:.2f}x)")
    print(f"  subprocess.run of the program       {process:9.1f} us/call  ({process / py_run:.0f}x floodeval.run)")

    with tempfile.TemporaryDirectory() as work:
        big = os.path.join(work, "big.dat")
        subprocess.run([sys.executable, str(HERE / "gen_deck"), "--cases", str(a.cases), "--points", "9",
                        "--levels", "3", "--option", "1", "--years", "30", "--seed", "1", "-o", big], check=True)
        start = time.perf_counter()
        r = floodeval.run(big, check=True)
        ran = time.perf_counter() - start
        start = time.perf_counter()
        cases = r.cases
        parsed = time.perf_counter() - start
    try:
        import pandas  # noqa: F401
    except ImportError:
        print(f"  {a.cases} cases: run {ran:.3f} s, .cases {parsed:.3f} s; pandas is not installed: no to_frames")
        return
    frames = []
    for _ in range(a.rounds):
        start = time.perf_counter()
        f = r.to_frames()
        frames.append(time.perf_counter() - start)
    rows = sum(len(v) for v in f.values())
    print(f"  {len(cases)} cases (9 points, 3 levels, 30 years): run {ran:.3f} s, .cases {parsed:.3f} s, "
          f"to_frames {statistics.median(frames):.3f} s ({rows} rows)")


if __name__ == "__main__":
    main()
