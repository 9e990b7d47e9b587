"""A Run is plain data: copied, deep-copied or pickled, in this process or
into another, it keeps every output and what is made of them, and a pool
of processes runs decks as direct runs do."""

from __future__ import annotations

import copy
import functools
import multiprocessing
import pickle
import subprocess
import sys
from pathlib import Path

import pytest

import floodeval
from test_runs import run_golden


# Seconds a pool may take: a result that cannot come back would otherwise
# leave it waiting for ever.
TIMEOUT = 60


def whole(r: floodeval.Run) -> tuple:
    """Everything a Run gives: its outputs, the cases read from its export
    and the HTML export made again from its deck."""
    return (r.status, r.deck_name, r.report_name, r.report, r.stdout, r.stderr, r.ending, r.json,
            r.pvopt, r.cases, r.html)


def frames_of(r: floodeval.Run):
    try:
        import pandas  # noqa: F401
    except ImportError:
        return None
    return r.to_frames()


def same_frames(a, b) -> bool:
    return a is None and b is None or (a.keys() == b.keys() and all(a[k].equals(b[k]) for k in a))


def pickled(r: floodeval.Run, protocol: int) -> floodeval.Run:
    return pickle.loads(pickle.dumps(r, protocol))


COPIES = {"copy": copy.copy, "deepcopy": copy.deepcopy,
          **{f"pickle{p}": functools.partial(pickled, protocol=p) for p in range(pickle.HIGHEST_PROTOCOL + 1)}}


@pytest.mark.parametrize("make", COPIES.values(), ids=COPIES.keys())
def test_a_copy_keeps_the_whole_run_and_outlives_it(golden_runs, make):
    found = []
    for golden in golden_runs:
        direct = whole(run_golden(golden))
        fresh = make(run_golden(golden))  # before anything was read of it
        used = run_golden(golden)
        whole(used)
        again = make(used)  # after its cases and its page were made
        del used
        if whole(fresh) != direct or whole(again) != direct:
            found.append(golden.name)
    assert found == []


def child() -> None:
    """In a fresh process: the pickled runs on stdin, everything each gives
    pickled back on stdout."""
    runs = pickle.load(sys.stdin.buffer)
    pickle.dump([(whole(r), frames_of(r)) for r in runs], sys.stdout.buffer)


def test_a_pickled_run_loads_whole_in_a_fresh_process(golden_runs):
    runs = [run_golden(g) for g in golden_runs]
    done = subprocess.run([sys.executable, "-c", "import test_copies; test_copies.child()"],
                          cwd=Path(__file__).parent, input=pickle.dumps(runs), capture_output=True)
    assert (done.returncode, done.stderr) == (0, b"")
    got = pickle.loads(done.stdout)
    assert len(got) == len(golden_runs)
    found = [g.name for g, (values, frames) in zip(golden_runs, got)
             if values != whole(run_golden(g)) or not same_frames(frames, frames_of(run_golden(g)))]
    assert found == []


@pytest.mark.parametrize("method", [m for m in ("spawn", "fork", "forkserver")
                                    if m in multiprocessing.get_all_start_methods()])
def test_a_pool_of_processes_runs_decks_as_direct_runs_do(golden_runs, method):
    paths = [g.path for g in golden_runs]
    with multiprocessing.get_context(method).Pool(3) as pool:
        got = pool.map_async(floodeval.run, paths).get(timeout=TIMEOUT)
    assert [p.name for p, r in zip(paths, got) if whole(r) != whole(floodeval.run(p))] == []


def test_a_failed_run_comes_back_from_a_pool_as_its_run_error(golden_runs):
    failed = next(g for g in golden_runs if g.status != 0)
    good = next(g for g in golden_runs if g.status == 0)
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        with pytest.raises(floodeval.RunError) as raised:
            pool.map_async(functools.partial(floodeval.run, check=True), [good.path, failed.path]).get(timeout=TIMEOUT)
    direct = floodeval.run(failed.path)
    assert (str(raised.value), raised.value.status) == (str(floodeval.RunError(direct)), failed.status)
    assert whole(raised.value.run) == whole(direct)
