"""Errors of a run and bad arguments: each is a Run or a clear Python
exception, never a crash."""

from __future__ import annotations

import pathlib

import pytest

import floodeval


def test_a_run_that_ends_on_an_error_is_a_run_with_its_report(example_deck):
    deck = example_deck.replace(b"      0.08", b"      0.00")
    r = floodeval.run(deck)
    assert r.status == 129
    assert r.stderr.startswith("\r\nrun-time error M6101: MATH\r\n")
    assert r.ending.startswith("run-time error M6101")
    assert r.report.startswith(floodeval.run(example_deck).report[:200])
    assert not r.ok


def test_check_true_raises_run_error_that_carries_the_run(example_deck):
    deck = example_deck.replace(b"      0.08", b"      0.00")
    with pytest.raises(floodeval.RunError) as caught:
        floodeval.run(deck, check=True)
    assert caught.value.status == 129
    assert caught.value.run.report == floodeval.run(deck).report
    assert "M6101" in str(caught.value) and "deck.dat" in str(caught.value)
    assert floodeval.run(example_deck, check=True).status == 0


@pytest.mark.parametrize("deck, status, message", [
    (b"    0\nT\n   16    0\n", 1, "NPT above the limit of 15 points"),
    (b"    0\nT\n    1    6\n      50.0       1.0\n", 1, "NLEV above the limit of 5"),
    (b"    1\nT\n    1    1\n      50.0       1.0\n   10\n      0.03      0.08   81\nEND\n", 1,
     "N above the limit of 80 years"),
    (b"    1\nT\n    1    1\n      50.0       1.0\n   10\n      0.03      0.08    0\nEND\n", 131, "M6103"),
    (b"    0\nT\n    2    1\n      50.0       1.0\n      20.0       2.0\n    0\nEND\n", 131, "M6103"),
    (b"    0\nT\n    x\n", 1, "F6"),
    (b"    0\n", 1, "end of file"),
    (b"\x00\x1a", 1, "end of file"),
])
def test_decks_out_of_range_or_broken_end_with_their_error(deck, status, message):
    r = floodeval.run(deck, deck_name="study.dat")
    assert r.status == status
    assert message in r.ending
    with pytest.raises(floodeval.RunError):
        floodeval.run(deck, check=True)


def test_the_names_are_labels_in_the_messages():
    r = floodeval.run(b"    0\nT\n", deck_name="study \u00e9.dat", report_name="out.txt")
    assert "READ(study \u00e9.dat)" in r.ending


def test_a_missing_file_and_a_directory_are_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        floodeval.run(tmp_path / "missing.dat")
    with pytest.raises(FileNotFoundError):
        floodeval.check(str(tmp_path / "missing.dat"))
    with pytest.raises(IsADirectoryError):
        floodeval.run(tmp_path)


def test_a_deck_in_any_bytes_like_form_or_with_bytes_of_its_own(example_deck):
    class Built:
        def __bytes__(self) -> bytes:
            return example_deck

    want = floodeval.run(example_deck).report
    for deck in (bytearray(example_deck), memoryview(example_deck), Built()):
        assert floodeval.run(deck).report == want


@pytest.mark.parametrize("deck, error, words", [
    ("    0\nEND\n", TypeError, "bytes"),
    ("    0\r", TypeError, "bytes"),
    (None, TypeError, "NoneType"),
    (5, TypeError, "int"),
    ([b"    0", b"END"], TypeError, "list"),
    (3.5, TypeError, "float"),
])
def test_a_deck_of_the_wrong_type_is_a_type_error(deck, error, words):
    for call in (floodeval.run, floodeval.check):
        with pytest.raises(error, match=words):
            call(deck)


@pytest.mark.parametrize("names, error", [
    ({"deck_name": 1}, TypeError),
    ({"report_name": 3.5}, TypeError),
    ({"deck_name": "a\0b"}, ValueError),
    ({"report_name": b"r\0"}, ValueError),
])
def test_bad_names_are_python_errors(names, error):
    with pytest.raises(error):
        floodeval.run(b"    0\nEND\n", **names)


def test_names_may_be_paths_or_bytes():
    r = floodeval.run(b"    0\nT\n", deck_name=pathlib.Path("dir/a.dat"))
    assert "READ(dir/a.dat)" in r.ending
    r = floodeval.run(b"    0\nT\n", deck_name=b"b\xff.dat")
    assert "READ(b\udcff.dat)" in r.ending


def test_options_are_keywords_only():
    with pytest.raises(TypeError):
        floodeval.run(b"    0\nEND\n", "deck.dat")
