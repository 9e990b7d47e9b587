"""floodeval.compare: two reports compared as floodeval --compare compares
them, on paths or bytes, each difference typed."""

from __future__ import annotations

import math
import pickle

import pytest

import floodeval
from conftest import EXAMPLES, GOLDEN

LISTS = GOLDEN / "compare_lists_what_differs"
AGREES = GOLDEN / "compare_archived_copy_agrees"


def test_the_listing_is_the_commands(monkeypatch):
    for folder in (LISTS, AGREES):
        monkeypatch.chdir(folder / "files")
        c = floodeval.compare("old.report", "new.report")
        assert c.listing == (folder / "stdout").read_text()
        assert c.same == (int((folder / "status").read_text()) == 0)
        assert c.summary == c.listing.splitlines()[-1]
        assert (c.old_name, c.new_name) == ("old.report", "new.report")


def test_each_difference_typed():
    c = floodeval.compare((LISTS / "files" / "old.report").read_bytes(), LISTS / "files" / "new.report",
                          old_name="old.report", new_name="new.report")
    assert not c.same
    assert c.differences == [
        floodeval.Difference(line=15, case=1, row="frequency 4.0000", column="DAMAGE", old="8.4999", new="8.5000",
                             ulps=1, kind="number", new_line=15),
        floodeval.Difference(line=61, case=1, row="", column="", old="          A LINE THE NEW REPORT LEFT OUT",
                             new=None, ulps=None, kind="only in old", new_line=0),
        floodeval.Difference(line=126, case=3, row="", column="", old="          VILLAGE, ONE LEVEE",
                             new="          VILLAGE, ONE LEVEL", ulps=None, kind="title", new_line=125),
        floodeval.Difference(line=165, case=3, row="", column="", old="          EXTRA AT THE END", new=None,
                             ulps=None, kind="only in old", new_line=0),
    ]
    assert pickle.loads(pickle.dumps(c)).differences == c.differences


def test_a_run_against_its_archived_report():
    r = floodeval.run(EXAMPLES / "example.dat")
    archived = (EXAMPLES / "example.report").read_bytes()
    assert floodeval.compare(archived, r.report).same
    # An archive's copy: LF and no trailing blanks.
    copy = b"\n".join(line.rstrip() for line in archived.split(b"\r\n"))
    c = floodeval.compare(copy, r.report)
    assert c.same and c.differences == []
    changed = floodeval.compare(archived.replace(b"1.0887", b"1.0890", 1), r.report)
    assert [(d.kind, d.row, d.old, d.new, d.ulps) for d in changed.differences] == [
        ("number", "ALPHA", "1.0890", "1.0887", -3)]
    assert changed.listing.startswith("old:")


def test_the_frame_has_a_row_for_each_difference():
    pd = pytest.importorskip("pandas")
    c = floodeval.compare(LISTS / "files" / "old.report", LISTS / "files" / "new.report")
    f = c.to_frame()
    assert list(f.columns) == ["line", "case", "row", "column", "old", "new", "ulps", "kind", "new_line"]
    assert len(f) == len(c.differences)
    assert str(f["line"].dtype) == "int64" and str(f["case"].dtype) == "int32"
    assert f["ulps"].iloc[0] == 1.0 and math.isnan(f["ulps"].iloc[1])
    assert f["new"].iloc[1] is None
    assert list(f["kind"]) == [d.kind for d in c.differences]
    empty = floodeval.compare(AGREES / "files" / "old.report", AGREES / "files" / "new.report").to_frame()
    assert len(empty) == 0 and list(empty.columns) == list(f.columns)
    assert str(empty["line"].dtype) == "int64"
    pd.testing.assert_index_equal(empty.columns, f.columns)


def test_data_that_is_no_report_or_of_the_wrong_kind_is_refused():
    report = (AGREES / "files" / "old.report").read_bytes()
    with pytest.raises(ValueError, match=r"^floodeval: new is not a report: line \d+ holds a NUL byte"):
        floodeval.compare(report, report[:50] + b"\0" + report[50:])
    with pytest.raises(TypeError, match="looks like a report's text"):
        floodeval.compare(report.decode(), report)
    with pytest.raises(TypeError, match="a report is a path"):
        floodeval.compare(report, 3)
    with pytest.raises(ValueError, match="NUL character"):
        floodeval.compare(report, report, old_name="a\0b")
    with pytest.raises(FileNotFoundError):
        floodeval.compare(AGREES / "no such report", report)
