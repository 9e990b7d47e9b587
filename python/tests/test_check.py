"""floodeval.check gives the findings of floodeval --check."""

from __future__ import annotations

import pytest

import floodeval
from conftest import EXAMPLES, GOLDEN


@pytest.mark.parametrize("name", ["check_reports_a_mistake", "check_reports_each_mistake", "check_clean_deck"])
def test_the_findings_are_those_of_the_check_option(name):
    folder = GOLDEN / name
    deck_name = (folder / "args").read_text().splitlines()[1]
    deck = folder / "files" / deck_name
    if not deck.exists():
        deck = EXAMPLES / deck_name
    findings = floodeval.check(deck, deck_name=deck_name)
    stdout = folder / "stdout"
    lines = stdout.read_text(encoding="utf-8").splitlines() if stdout.exists() else []
    assert [f"{deck_name}:{f}" for f in findings] == lines
    assert (1 if findings else 0) == int((folder / "status").read_text())


def test_a_finding_has_its_place_severity_and_message():
    deck = (GOLDEN / "check_reports_a_mistake" / "files" / "deck.dat").read_bytes()
    (f,) = floodeval.check(deck)
    assert (f.line, f.column, f.severity) == (3, 1, "error")
    assert f.message.startswith('NPT read as 62 from "6 2": blanks inside a field')
    severities = {f.severity for f in floodeval.check(GOLDEN / "check_reports_each_mistake" / "files" / "deck.dat")}
    assert severities == {"warning"}


def test_a_deck_name_with_colons_leaves_the_findings_whole():
    deck = (GOLDEN / "check_reports_a_mistake" / "files" / "deck.dat").read_bytes()
    assert floodeval.check(deck, deck_name="c:\\decks\\a:b.dat") == floodeval.check(deck)


def test_a_clean_deck_has_no_findings(example_deck):
    assert floodeval.check(example_deck) == []


def test_an_empty_deck_is_a_finding():
    findings = floodeval.check(b"")
    assert len(findings) == 1 and findings[0].severity == "error"
