"""floodeval.run(..., costs=...): the priced levels in the frames and the
cases, value for value the program's --costs --json, whatever form the
costs come in; a workbook of a priced run is the program's; a table that
does not fit the deck is refused with the program's message."""

from __future__ import annotations

import json
import math
import os
import shutil
import subprocess
from pathlib import Path

import pytest

import floodeval
from conftest import GOLDEN

# Each level priced; two of three priced, from JSON; three cases, one of
# whose levels are all worth less than they cost.
SEVERAL = b"case,years,first_cost,annual_om\n1,10,1,0\n1,500,2,0.1\n2,25,1000,5\n2,250,900,1\n3,1000,0.5,0\n"
PRICED = [("costs_priced_levels", "costs.csv", None), ("costs_from_json", "costs.json", None),
          ("exports_several_cases", "costs.csv", SEVERAL)]


def nan_as_none(v):
    return None if isinstance(v, float) and math.isnan(v) else v


def costs_of(folder: str, name: str, text) -> bytes:
    return text if text is not None else (GOLDEN / folder / "files" / name).read_bytes()


def program_json(folder: str, name: str, text, tmp_path: Path) -> dict:
    """The program's own JSON export of the deck with the costs."""
    if text is None:
        return json.loads((GOLDEN / folder / "expected" / "out.json").read_text())
    (tmp_path / name).write_bytes(text)
    shutil.copy(GOLDEN / folder / "files" / "deck.dat", tmp_path / "deck.dat")
    done = subprocess.run([os.environ["FLOODEVAL_PROGRAM"], "--costs", name, "--json", "out.json", "deck.dat",
                           "report.txt"], cwd=tmp_path, capture_output=True)
    assert done.returncode == 0, done.stderr
    return json.loads((tmp_path / "out.json").read_text())


@pytest.mark.parametrize("folder,name,text", PRICED)
def test_the_frames_and_cases_hold_the_programs_worth(folder: str, name: str, text, tmp_path: Path) -> None:
    pd = pytest.importorskip("pandas")
    expected = [c["economics"] for c in program_json(folder, name, text, tmp_path)["cases"]]
    r = floodeval.run(GOLDEN / folder / "files" / "deck.dat", costs=costs_of(folder, name, text), costs_name=name)
    assert r.ok

    f = r.to_frames()
    levels, economics = f["levels"], f["economics"]
    assert list(levels.columns)[-3:] == ["annual_cost", "net_benefit", "bcr"]
    assert [str(levels[c].dtype) for c in ("annual_cost", "net_benefit", "bcr")] == ["float64"] * 3
    assert str(economics["best"].dtype) == "Int32"
    for column in ("annual_cost", "net_benefit", "bcr"):
        got = [[nan_as_none(v) for v in levels[levels["case"] == k][column]] for k in range(1, len(expected) + 1)]
        assert got == [e[column] for e in expected], column
    assert [None if v is pd.NA else int(v) for v in economics["best"]] == [e["best"] for e in expected]

    # The cases read the same tables.
    for case, e in zip(r.cases, expected):
        worth = case.economics
        assert (worth.annual_cost, worth.net_benefit, worth.bcr, worth.best) == (
            e["annual_cost"], e["net_benefit"], e["bcr"], e["best"])
    # And the exports made again are priced too.
    assert [c["economics"] for c in json.loads(r.json)["cases"]] == expected


def test_the_costs_as_a_path_a_text_or_bytes_price_alike(tmp_path: Path) -> None:
    deck = GOLDEN / "costs_priced_levels" / "files" / "deck.dat"
    path = GOLDEN / "costs_priced_levels" / "files" / "costs.csv"
    data = path.read_bytes()
    plain = floodeval.run(deck)
    runs = [floodeval.run(deck, costs=given) for given in (path, str(path), data, data.decode(), bytearray(data))]
    worths = [[(c.economics.annual_cost, c.economics.best) for c in r.cases] for r in runs]
    assert worths == [worths[0]] * len(runs) and worths[0][0][1] == 100
    # The report is the same as without costs; a run not priced has none.
    assert {r.report for r in runs} == {plain.report}
    assert plain.cases[0].economics.annual_cost is None and plain.cases[0].economics.best is None


# The program's refusals, each with its message; the costs named as the
# program names them.
REFUSED = ["costs_case_not_in_deck", "costs_case_without_economics", "costs_cost_not_a_number",
           "costs_duplicate_row", "costs_level_not_in_deck", "costs_negative_cost"]


@pytest.mark.parametrize("folder", REFUSED)
def test_costs_that_do_not_fit_are_refused_with_the_programs_message(folder: str) -> None:
    files = GOLDEN / folder / "files"
    name = next(p.name for p in files.iterdir() if p.name.startswith("costs."))
    with pytest.raises(ValueError) as refused:
        floodeval.run(files / "deck.dat", costs=(files / name).read_bytes(), costs_name=name)
    assert str(refused.value) == "floodeval: " + (GOLDEN / folder / "stderr").read_text().rstrip("\n")


def test_a_costs_file_is_named_by_its_path_and_a_missing_one_is_an_oserror(tmp_path: Path) -> None:
    files = GOLDEN / "costs_duplicate_row" / "files"
    with pytest.raises(ValueError, match=r"^floodeval: .*costs\.csv:4: a second row for case 1 and 100 years"):
        floodeval.run(files / "deck.dat", costs=files / "costs.csv")
    with pytest.raises(FileNotFoundError):
        floodeval.run(files / "deck.dat", costs=tmp_path / "none.csv")
    with pytest.raises(TypeError):
        floodeval.run(files / "deck.dat", costs=3)


def test_a_priced_workbook_is_the_programs(tmp_path: Path) -> None:
    files = GOLDEN / "costs_priced_levels" / "files"
    for name in ("deck.dat", "costs.csv"):
        shutil.copy(files / name, tmp_path / name)
    done = subprocess.run([os.environ["FLOODEVAL_PROGRAM"], "--costs", "costs.csv", "--xlsx", "cli.xlsx", "deck.dat",
                           "report.txt"], cwd=tmp_path, capture_output=True)
    assert done.returncode == 0, done.stderr
    run = floodeval.run(tmp_path / "deck.dat", deck_name="deck.dat", report_name="report.txt",
                        costs=tmp_path / "costs.csv")
    run.to_excel(tmp_path / "py.xlsx")
    assert (tmp_path / "py.xlsx").read_bytes() == (tmp_path / "cli.xlsx").read_bytes()
    floodeval.run(tmp_path / "deck.dat", deck_name="deck.dat", report_name="report.txt").to_excel(tmp_path / "plain.xlsx")
    assert (tmp_path / "plain.xlsx").read_bytes() != (tmp_path / "cli.xlsx").read_bytes()
