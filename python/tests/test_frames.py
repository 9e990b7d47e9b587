"""Run.to_frames: the cases as pandas tables; without pandas, a clear
error and nothing else lost."""

from __future__ import annotations

import math
import sys

import pytest

import floodeval
from conftest import GOLDEN


def test_the_frames_hold_every_value_of_the_cases():
    pd = pytest.importorskip("pandas")
    deck = (GOLDEN / "exports_several_cases" / "files" / "deck.dat").read_bytes()
    r = floodeval.run(deck)
    f = r.to_frames()
    assert sorted(f) == ["cases", "levels", "points", "years"]
    cases = r.cases
    assert list(f["cases"]["case"]) == list(range(1, len(cases) + 1))
    assert list(f["cases"]["title"]) == [c.title for c in cases]
    assert len(f["points"]) == sum(len(c.points) for c in cases)
    assert len(f["levels"]) == sum(len(c.years) for c in cases)
    assert len(f["years"]) == sum(len(c.economics.years) for c in cases if c.economics)
    for row in f["points"].itertuples():
        p = cases[row.case - 1].points[row.point - 1]
        assert (row.freq, row.dmg, row.avgdmg, row.disfreq, row.before) == (p.freq, p.dmg, p.avgdmg, p.disfreq, p.before)
        for k, v in enumerate(p.resid, 1):
            assert getattr(row, f"resid_{k}") == v
    for row in f["levels"].itertuples():
        c = cases[row.case - 1]
        assert (row.years, row.sumresid, row.redpv) == (c.years[row.level - 1], c.sumresid[row.level - 1],
                                                       c.redpv[row.level - 1])
        if c.economics:
            assert row.redtv == c.economics.redtv[row.level - 1]
    for row in f["years"].itertuples():
        y = cases[row.case - 1].economics.years[row.n - 1]
        assert (row.grow, row.disc, row.ratio) == (y.grow, y.disc, y.ratio)
    assert f["points"]["freq"].dtype == "float64"


def test_what_was_not_stored_is_missing():
    pytest.importorskip("pandas")
    deck = (GOLDEN / "exports_deck_ends_mid_case" / "files" / "deck.dat").read_bytes()
    f = floodeval.run(deck).to_frames()
    cut = f["points"][f["points"]["case"] == 2]
    assert list(cut["dmg"]) == [0.0, floodeval.run(deck).cases[1].points[1].dmg]
    assert cut["avgdmg"].isna().all() and cut["resid_1"].isna().all()
    assert math.isnan(f["cases"]["sumbefore"][1])
    assert f["cases"]["n"].isna().all()  # no economic section in this deck
    assert list(f["cases"]["nlev"]) == [1, 0]


def test_an_empty_run_gives_empty_frames():
    pytest.importorskip("pandas")
    f = floodeval.run(b"    0\nEND\n").to_frames()
    assert all(len(frame) == 0 for frame in f.values())
    assert "title" in f["cases"].columns


def test_without_pandas_to_frames_says_what_is_missing(monkeypatch, example_deck):
    monkeypatch.setitem(sys.modules, "pandas", None)  # an import of pandas now fails
    r = floodeval.run(example_deck)
    with pytest.raises(ImportError, match="needs pandas"):
        r.to_frames()
    assert r.cases[0].economics.alpha is not None
