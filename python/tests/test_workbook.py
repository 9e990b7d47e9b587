"""Run.to_excel and Batch.to_excel: the same bytes as the program's --xlsx
and --batch --xlsx for the same decks, by the same names, and read back
with openpyxl (Debian's python3-openpyxl) against the run's own values."""

from __future__ import annotations

import os
import shutil
import subprocess
import zipfile
from pathlib import Path

import openpyxl
import pytest

import floodeval
from conftest import GOLDEN, single

# Plain, several cases, five levels, a run cut short, an overflow, the
# damage section alone.
DECKS = ["exports_example", "exports_several_cases", "exports_five_levels", "exports_deck_ends_mid_case",
         "exports_factor_overflow", "damage_report_only"]


@pytest.fixture(scope="module")
def program() -> str:
    # make test-python names the program built beside the package's library.
    path = os.environ.get("FLOODEVAL_PROGRAM")
    assert path and os.access(path, os.X_OK), "FLOODEVAL_PROGRAM names no program"
    return path


def deck_in(folder: Path, case: str) -> str:
    """The case's deck copied into `folder` as <case>.dat; its name."""
    name = case + ".dat"
    shutil.copy(GOLDEN / case / "files" / "deck.dat", folder / name)
    return name


@pytest.mark.parametrize("case", DECKS)
def test_run_workbook_is_the_programs(case: str, program: str, tmp_path: Path) -> None:
    deck = deck_in(tmp_path, case)
    subprocess.run([program, "--xlsx", "cli.xlsx", deck, "report.txt"], cwd=tmp_path, capture_output=True)
    run = floodeval.run(tmp_path / deck, deck_name=deck, report_name="report.txt")
    run.to_excel(tmp_path / "py.xlsx")
    assert (tmp_path / "py.xlsx").read_bytes() == (tmp_path / "cli.xlsx").read_bytes()
    assert sorted(os.listdir(tmp_path)) == sorted([deck, "report.txt", "cli.xlsx", "py.xlsx"])

    # Read back: every value the run's single, and the ending.
    book = openpyxl.load_workbook(tmp_path / "py.xlsx", read_only=True)
    points = list(book["Points"].iter_rows(values_only=True))
    assert points[0] == ("case", "point", "freq", "dmg", "avgdmg", "disfreq", "before")
    expected = [(n, j + 1, p.freq, p.dmg) for n, c in enumerate(run.cases, 1) for j, p in enumerate(c.points)]
    assert [(r[0], r[1], single(r[2]), single(r[3])) for r in points[1:]] == expected
    ended = [r for r in book["Run"].iter_rows(values_only=True)]
    assert ("status", run.status) in [r[:2] for r in ended]


def test_batch_workbook_is_the_programs(program: str, tmp_path: Path) -> None:
    decks = [deck_in(tmp_path, case) for case in DECKS]
    subprocess.run([program, "--batch", "out", "--xlsx", "-j", "3", *decks], cwd=tmp_path, capture_output=True)
    batch = floodeval.batch({deck: tmp_path / deck for deck in decks}, jobs=2)
    batch.to_excel(tmp_path / "py.xlsx")
    assert (tmp_path / "py.xlsx").read_bytes() == (tmp_path / "out" / "summary.xlsx").read_bytes()

    book = openpyxl.load_workbook(tmp_path / "py.xlsx", read_only=True)
    for sheet in ("Summary", "Points", "Levels", "Years", "Economics"):
        assert next(book[sheet].iter_rows(values_only=True))[0] == "deck", sheet
    levels = list(book["Levels"].iter_rows(values_only=True))[1:]
    expected = [(deck, n, k + 1, years) for deck, r in zip(decks, batch.runs) for n, c in enumerate(r.cases, 1)
                for k, years in enumerate(c.years)]
    assert [row[:4] for row in levels] == expected
    runs = [row[:2] for row in book["Runs"].iter_rows(values_only=True)][1:]
    assert runs == [(deck, r.status) for deck, r in zip(decks, batch.runs)]


def test_a_batch_of_no_decks_has_its_sheets(tmp_path: Path) -> None:
    floodeval.batch([]).to_excel(tmp_path / "none.xlsx")
    names = set(zipfile.ZipFile(tmp_path / "none.xlsx").namelist())
    assert "xl/workbook.xml" in names
    book = openpyxl.load_workbook(tmp_path / "none.xlsx", read_only=True)
    assert list(book["Runs"].iter_rows(values_only=True)) == [("deck", "status", "message")]


@pytest.mark.parametrize("path, error", [
    ("missing-folder/out.xlsx", OSError),
    ("a\0b.xlsx", ValueError),
    (3, TypeError),
])
def test_a_workbook_that_cannot_be_written(path, error, example_deck: bytes, tmp_path: Path) -> None:
    run = floodeval.run(example_deck)
    with pytest.raises(error):
        run.to_excel(tmp_path / path if isinstance(path, str) else path)
    assert os.listdir(tmp_path) == []


def test_a_failed_write_keeps_the_old_file(example_deck: bytes, tmp_path: Path) -> None:
    # A folder in the way of the partial file: the write fails, and the
    # old workbook stays as it was.
    target = tmp_path / "book.xlsx"
    target.write_bytes(b"old")
    (tmp_path / "book.xlsx.partial").mkdir()
    with pytest.raises(OSError):
        floodeval.run(example_deck).to_excel(target)
    assert target.read_bytes() == b"old"
