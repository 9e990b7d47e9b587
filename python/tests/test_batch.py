"""floodeval.batch: many decks run at once, each Run as floodeval.run gives
it, in the order given, and their frames in one."""

from __future__ import annotations

import pickle

import pytest

import floodeval
from conftest import GOLDEN

SEVERAL = GOLDEN / "batch_several_decks"
DECKS = [SEVERAL / "files" / "decks" / name for name in ("river.dat", "mid.dat", "example.dat")]


def same_run(a: floodeval.Run, b: floodeval.Run) -> bool:
    return (a.status, a.report, a.stdout, a.stderr, a.ending) == (b.status, b.report, b.stdout, b.stderr, b.ending)


@pytest.mark.parametrize("jobs", [None, 1, 3])
def test_each_run_is_the_one_run_gives_in_the_order_given(jobs):
    b = floodeval.batch(DECKS, jobs=jobs)
    assert b.decks == ["river.dat", "mid.dat", "example.dat"]
    assert len(b) == 3
    for path, r in zip(DECKS, b.runs):
        assert same_run(r, floodeval.run(path, deck_name=path.name))
    # The reports the program's own batch wrote for the same decks.
    for path, r in zip(DECKS, b.runs):
        assert r.report == (SEVERAL / "expected" / "out" / (path.stem + ".report")).read_bytes()
    assert [r.status for r in b.runs] == [0, 1, 0]
    assert not b.ok
    assert "READ(mid.dat)" in b.runs[1].ending


def test_every_golden_deck_on_many_threads(golden_runs):
    b = floodeval.batch({g.deck_name + "#" + g.name: g.deck for g in golden_runs}, jobs=8)
    assert len(b.runs) == len(golden_runs)
    for g, r in zip(golden_runs, b.runs):
        assert r.status == g.status, g.name
        assert r.report == (g.report or b""), g.name


def test_names_from_a_dict_and_bytes_named_as_run_names_them():
    deck = DECKS[2].read_bytes()
    assert floodeval.batch({"a.dat": deck, "b.dat": DECKS[2]}).decks == ["a.dat", "b.dat"]
    b = floodeval.batch([deck], jobs=1)
    assert b.decks == [floodeval.run(deck).deck_name]
    assert same_run(b.runs[0], floodeval.run(deck))


def test_the_frames_of_every_run_in_one_after_the_deck():
    pd = pytest.importorskip("pandas")
    b = floodeval.batch(DECKS)
    frames = b.to_frames()
    alone = [r.to_frames() for r in b.runs]
    assert sorted(frames) == sorted(alone[0])
    for key, frame in frames.items():
        assert frame.columns[0] == "deck", key
        assert list(frame["deck"].unique()) == [n for n, a in zip(b.decks, alone) if len(a[key])], key
        for name, own in zip(b.decks, alone):
            # Each deck's rows are its run's, in its columns; a column only
            # another deck has (more levels) is NaN there.
            part = frame[frame["deck"] == name].drop(columns="deck").reset_index(drop=True)
            columns = list(own[key].columns)
            assert set(columns) <= set(part.columns), key
            pd.testing.assert_frame_equal(part[columns], own[key].reset_index(drop=True),
                                          check_dtype=len(own[key]) > 0)
            assert part.drop(columns=columns).isna().all().all(), key
            # Where the deck has rows, each of its columns keeps its type.
            if len(own[key]) and all(len(a[key]) for a in alone):
                assert list(frame[columns].dtypes) == list(own[key].dtypes), key


def test_a_batch_of_no_decks_has_the_frames_without_rows():
    pytest.importorskip("pandas")
    b = floodeval.batch([])
    assert b.runs == [] and b.ok
    frames = b.to_frames()
    empty = floodeval.run(b"").to_frames()
    assert sorted(frames) == sorted(empty)
    for key, frame in frames.items():
        assert len(frame) == 0
        assert list(frame.columns) == ["deck"] + list(empty[key].columns)


def test_a_batch_pickles_with_its_runs():
    b = floodeval.batch(DECKS[:2], jobs=2)
    copy = pickle.loads(pickle.dumps(b))
    assert copy.decks == b.decks
    assert all(same_run(x, y) for x, y in zip(copy.runs, b.runs))


@pytest.mark.parametrize("jobs, error", [(0, ValueError), (-2, ValueError), ("2", TypeError), (2.0, TypeError),
                                         (True, TypeError)])
def test_jobs_is_a_number_of_runs(jobs, error):
    with pytest.raises(error, match="jobs"):
        floodeval.batch(DECKS, jobs=jobs)


def test_wrong_decks_are_refused():
    with pytest.raises(TypeError, match="several decks"):
        floodeval.batch(str(DECKS[0]))
    with pytest.raises(FileNotFoundError):
        floodeval.batch([DECKS[0], SEVERAL / "no such deck.dat"], jobs=2)
