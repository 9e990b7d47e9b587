"""Run.to_frames: the run's tables as pandas frames, each value the stored
single; numbers stay int32 whatever the run reached; without pandas, a
clear error and nothing else lost."""

from __future__ import annotations

import math
import sys

import pytest

import floodeval
from conftest import GOLDEN

COLUMNS = {
    "cases": ["case", "title", "sumbefore", "npt", "nlev"],
    "points": ["case", "point", "freq", "dmg", "avgdmg", "disfreq", "before"],
    "levels": ["case", "level", "years", "sumresid", "redpv", "redtv"],
    "residuals": ["case", "point", "level", "resid"],
    "economics": ["case", "g", "i", "n", "crf", "sumratio", "alpha"],
    "years": ["case", "n", "grow", "disc", "ratio"],
}
WHOLE = {"case", "point", "level", "years", "n", "npt", "nlev"}


def dtypes(f) -> dict:
    return {name: {c: str(t) for c, t in frame.dtypes.items()} for name, frame in f.items()}


def expected_dtypes() -> dict:
    return {name: {c: "object" if c == "title" else "int32" if c in WHOLE else "float32" for c in columns}
            for name, columns in COLUMNS.items()}


def deck(folder: str) -> bytes:
    return (GOLDEN / folder / "files" / "deck.dat").read_bytes()


def nan_as_none(v):
    return None if isinstance(v, float) and math.isnan(v) else v


def test_the_frames_hold_every_value_of_the_cases():
    pytest.importorskip("pandas")
    r = floodeval.run(deck("exports_several_cases"))
    f = r.to_frames()
    assert {name: list(frame.columns) for name, frame in f.items()} == COLUMNS
    assert dtypes(f) == expected_dtypes()
    cases = r.cases
    assert [tuple(row) for row in f["cases"].itertuples(index=False)] == [
        (k, c.title, c.sumbefore, len(c.points), len(c.years)) for k, c in enumerate(cases, 1)]
    assert [tuple(row) for row in f["points"].itertuples(index=False)] == [
        (k, j, p.freq, p.dmg, p.avgdmg, p.disfreq, p.before)
        for k, c in enumerate(cases, 1) for j, p in enumerate(c.points, 1)]
    assert [tuple(row) for row in f["residuals"].itertuples(index=False)] == [
        (k, j, level, v) for k, c in enumerate(cases, 1) for j, p in enumerate(c.points, 1)
        for level, v in enumerate(p.resid, 1)]
    assert [tuple(map(nan_as_none, row)) for row in f["levels"].itertuples(index=False)] == [
        (k, level, c.years[level - 1], c.sumresid[level - 1], c.redpv[level - 1],
         c.economics.redtv[level - 1] if c.economics else None)
        for k, c in enumerate(cases, 1) for level in range(1, len(c.years) + 1)]
    assert [tuple(row) for row in f["economics"].itertuples(index=False)] == [
        (k, e.g, e.i, e.n, e.crf, e.sumratio, e.alpha) for k, e in enumerate((c.economics for c in cases), 1) if e]
    assert [tuple(row) for row in f["years"].itertuples(index=False)] == [
        (k, y.n, y.grow, y.disc, y.ratio) for k, c in enumerate(cases, 1) if c.economics for y in c.economics.years]
    assert len(f["years"]) > 0 and len(f["economics"]) > 0


def test_what_was_not_stored_is_nan():
    pytest.importorskip("pandas")
    r = floodeval.run(deck("exports_deck_ends_mid_case"))
    f = r.to_frames()
    cut = f["points"][f["points"]["case"] == 2]
    assert list(cut["dmg"]) == [0.0, r.cases[1].points[1].dmg]
    assert cut["avgdmg"].isna().all() and cut["before"].isna().all()
    assert math.isnan(f["cases"]["sumbefore"][1])
    assert list(f["cases"]["nlev"]) == [1, 0]
    assert len(f["economics"]) == 0  # no economic section in this deck
    overflow = floodeval.run(deck("exports_factor_overflow")).to_frames()
    assert overflow["economics"]["sumratio"].isna().all() and not overflow["economics"]["crf"].isna().any()


def test_frames_of_runs_cut_short_or_empty_stack_with_full_ones():
    pd = pytest.importorskip("pandas")
    runs = [floodeval.run(b"    0\nEND\n"), floodeval.run(b""), floodeval.run(deck("exports_zero_interest")),
            floodeval.run(deck("exports_example"))]
    frames = [r.to_frames() for r in runs]
    assert all(len(frame) == 0 for frame in frames[0].values())
    for f in frames:
        assert dtypes(f) == expected_dtypes()
    stacked = {name: pd.concat([f[name] for f in frames], ignore_index=True) for name in COLUMNS}
    assert dtypes(stacked) == expected_dtypes()
    assert len(stacked["years"]) == len(frames[3]["years"]) > 0


def test_a_frame_changed_leaves_the_run_as_it_was():
    pytest.importorskip("pandas")
    r = floodeval.run(deck("exports_example"))
    f = r.to_frames()
    first = r.cases[0].points[0].freq
    f["points"].loc[0, "freq"] = 99.0
    f["points"]["dmg"] *= 2
    assert r.to_frames()["points"]["freq"][0] == first == floodeval.run(deck("exports_example")).cases[0].points[0].freq
    assert r.to_frames()["points"]["dmg"].equals(floodeval.run(deck("exports_example")).to_frames()["points"]["dmg"])


def test_without_pandas_to_frames_says_what_is_missing(monkeypatch, example_deck):
    monkeypatch.setitem(sys.modules, "pandas", None)  # an import of pandas now fails
    r = floodeval.run(example_deck)
    with pytest.raises(ImportError, match="needs pandas"):
        r.to_frames()
    assert r.cases[0].economics.alpha is not None
