"""The values of a run are the stored singles, exactly as the JSON export
gives them, with None where a run cut short stored nothing; titles keep
their bytes."""

from __future__ import annotations

import json
import math
import struct

import pytest

import floodeval
from conftest import GOLDEN, single

EXPORT_CASES = ["exports_example", "exports_five_levels", "exports_several_cases", "exports_deck_ends_mid_case",
                "exports_factor_overflow", "exports_zero_interest", "exports_zero_return_period"]


def as_export(r: floodeval.Run) -> dict:
    """The run's objects in the JSON export's shape, each real as the
    export's shortest decimal would read back as a single."""
    def point(p):
        d = {"freq": p.freq, "dmg": p.dmg}
        if p.avgdmg is not None:
            d.update(avgdmg=p.avgdmg, disfreq=p.disfreq, before=p.before, resid=p.resid)
        return d

    def economics(e):
        d = {}
        if e.g is not None:
            d.update(g=e.g, i=e.i, n=e.n)
        if e.crf is not None:
            d.update(crf=e.crf, years=[{"n": y.n, "grow": y.grow, "disc": y.disc, "ratio": y.ratio}
                                       for y in e.years])
        for name in ("sumratio", "alpha", "redtv"):
            if getattr(e, name) is not None:
                d[name] = getattr(e, name)
        return d

    cases = []
    for c in r.cases:
        d = {"title": c.title, "years": c.years, "points": [point(p) for p in c.points]}
        if c.sumbefore is not None:
            d.update(sumbefore=c.sumbefore, sumresid=c.sumresid, redpv=c.redpv,
                     economics=economics(c.economics) if c.economics else None)
        cases.append(d)
    return {"pvopt": r.pvopt, "cases": cases}


def singles(doc, key=None):
    """The export's document with every real read as a single (the
    integers are the years, the year numbers, the life and the option)."""
    if isinstance(doc, dict):
        return {k: singles(v, k) for k, v in doc.items()}
    if isinstance(doc, list):
        return [singles(v, key) for v in doc]
    if isinstance(doc, (int, float)) and key not in ("n", "years", "pvopt"):
        return single(doc)
    return doc


@pytest.mark.parametrize("name", EXPORT_CASES)
def test_every_value_is_the_exports(name):
    folder = GOLDEN / name
    deck = (folder / "files" / "deck.dat").read_bytes()
    expected = json.loads((folder / "expected" / "out.json").read_bytes())
    r = floodeval.run(deck)
    assert r.status == int((folder / "status").read_text())
    assert r.json == (folder / "expected" / "out.json").read_text(encoding="utf-8")
    want = singles({"pvopt": expected["pvopt"], "cases": expected["cases"]})
    assert as_export(r) == want


def every_golden_deck():
    """The deck of every whole-program case: the first of its run's
    arguments that names a file of the case."""
    for folder in sorted(GOLDEN.iterdir()):
        args = folder / "args"
        if not args.is_file():
            continue
        for arg in args.read_text().splitlines():
            if arg and not arg.startswith("-") and (folder / "files" / arg).is_file():
                yield folder.name, (folder / "files" / arg).read_bytes()
                break


def without_titles(doc: dict) -> dict:
    return {**doc, "cases": [{k: v for k, v in c.items() if k != "title"} for c in doc["cases"]]}


def test_every_golden_decks_cases_hold_what_its_json_holds():
    # The cases are built from the tables; the JSON, made apart from them,
    # must hold the same values. (The JSON shows a title's bytes as text;
    # the titles have tests of their own.)
    compared = 0
    found = []
    for name, deck in every_golden_deck():
        r = floodeval.run(deck)
        doc = json.loads(r.json)
        if without_titles(as_export(r)) != without_titles(singles({"pvopt": doc["pvopt"], "cases": doc["cases"]})):
            found.append(name)
        compared += 1
    assert found == []
    assert compared > 50


def test_a_real_is_the_stored_single_not_the_nearest_double_to_its_digits(example_deck):
    c = floodeval.run(example_deck).cases[0]
    # DISFREQ(2) = 0.2 of 50 - 20 stored as the single 0x3E999999, which the
    # export writes as 0.29999998.
    assert struct.pack(">f", c.points[1].disfreq) == bytes.fromhex("3E999999")
    assert c.points[1].disfreq == 0.29999998211860657
    assert c.points[1].disfreq != 0.29999998
    assert c.economics.crf == single(0.25045645)
    assert type(c.years[0]) is int and type(c.economics.n) is int and type(c.points[0].freq) is float


def test_a_case_cut_short_has_none_where_nothing_was_stored():
    deck = (GOLDEN / "exports_deck_ends_mid_case" / "files" / "deck.dat").read_bytes()
    r = floodeval.run(deck)
    assert r.status == 1
    whole, cut = r.cases
    assert whole.economics is None and whole.sumbefore is not None
    assert cut.title == "CUT SHORT" and cut.years == []
    assert [p.freq for p in cut.points] == [50.0, 20.0]
    assert [p.dmg for p in cut.points] == [0.0, single(0.01)]
    assert all(p.avgdmg is None and p.disfreq is None and p.before is None and p.resid is None
               for p in cut.points)
    assert (cut.sumbefore, cut.sumresid, cut.redpv, cut.economics) == (None, None, None, None)


def test_an_economic_section_cut_short_keeps_what_was_stored():
    deck = (GOLDEN / "exports_zero_interest" / "files" / "deck.dat").read_bytes()
    r = floodeval.run(deck)
    assert r.status == 129
    e = r.cases[-1].economics
    assert e is not None and e.i == 0.0 and e.g is not None
    assert (e.crf, e.sumratio, e.alpha, e.redtv, e.years) == (None, None, None, None, [])


def test_a_run_that_ends_before_the_option_card_has_no_pvopt():
    r = floodeval.run(b"")
    assert r.status == 1 and r.pvopt is None and r.cases == []
    assert "F6501" in r.ending


def test_a_deck_without_economics_has_none_for_them(example_deck):
    r = floodeval.run(b"    0" + example_deck[5:example_deck.index(b"      0.03")] + b"END\n")
    assert r.status == 0 and r.pvopt == 0 and r.cases[0].economics is None


def case_deck(*titles: bytes, line_end: bytes = b"\n") -> bytes:
    cards = [b"    0"]
    for t in titles:
        cards += [t, b"    1    0", b"      50.0       1.0"]
    cards.append(b"END")
    return line_end.join(cards) + line_end


@pytest.mark.parametrize("card, title", [
    (b"PLAIN TITLE   ", "PLAIN TITLE"),
    (b"  LEADING BLANKS KEPT", "  LEADING BLANKS KEPT"),
    (b"Z\xfcrich (Latin-1)", "Z\udcfcrich (Latin-1)"),
    ("Zürich (UTF-8)".encode(), "Zürich (UTF-8)"),
    (b"a control \x01 and a DEL \x7f", "a control \x01 and a DEL \x7f"),
    (b"tab\tkept", "tab\tkept"),
    ("a replacement \ufffd of its own".encode(), "a replacement \ufffd of its own"),
    (b"cut \xe2\x82 short UTF-8", "cut \udce2\udc82 short UTF-8"),
    (b"A" * 79 + b"\xff" + b"beyond column 80", "A" * 79 + "\udcff"),
    (b"", ""),
])
def test_a_title_keeps_the_cards_bytes(card, title):
    for line_end in (b"\n", b"\r\n"):
        r = floodeval.run(case_deck(b"first", card, b"last \xff", line_end=line_end))
        assert r.status == 0
        assert [c.title for c in r.cases] == ["first", title, "last \udcff"]
        assert r.cases[1].title.encode("utf-8", "surrogateescape") == card[:80].rstrip(b" ")


def test_titles_alike_in_the_export_are_told_apart_by_their_order():
    # Both show as "caf\ufffd" in the export.
    r = floodeval.run(case_deck(b"caf\xe9", b"caf\xff", b"caf\xe9"))
    assert [c.title for c in r.cases] == ["caf\udce9", "caf\udcff", "caf\udce9"]


def test_values_are_finite_or_none(golden_runs):
    for g in golden_runs:
        for c in floodeval.run(g.deck).cases:
            for p in c.points:
                for v in (p.freq, p.dmg, p.avgdmg, p.disfreq, p.before, *(p.resid or [])):
                    assert v is None or math.isfinite(v), g.name


def test_the_shortest_decimal_of_any_single_reads_back_through_a_double():
    # The package reads the export's decimals as doubles and rounds those to
    # singles; this holds that no single's shortest decimal falls between
    # the two roundings' results. numpy writes the same shortest digits.
    np = pytest.importorskip("numpy")
    rng = np.random.default_rng(1)
    bits = rng.integers(0, 0x7F800000, size=200_000, dtype=np.uint32)
    edges = [0x00000001, 0x007FFFFF, 0x00800000, 0x3F800000, 0x3F800001, 0x7F7FFFFF, 0x4B7FFFFF, 0x4B800001]
    bits = np.concatenate([bits, np.array(edges, dtype=np.uint32)])
    singles_ = bits.view(np.float32)
    texts = [str(v) for v in singles_]
    back = np.array([float(t) for t in texts], dtype=np.float64).astype(np.float32)
    assert (back.view(np.uint32) == bits).all()


@pytest.mark.parametrize("card", [
    b"\xc2\x80 C1 control", b"\xc2\xa0 no-break space", b"\xe0\x80\x80 overlong", b"\xed\xa0\x80 surrogate",
    b"\xf4\x90\x80\x80 above U+10FFFF", b"\xf0\x9f\x8c\x8a four bytes", b"\xc0\xaf overlong slash", b"\xe2\x82",
])
def test_a_title_of_any_utf8_form_keeps_its_bytes(card):
    r = floodeval.run(case_deck(card))
    assert r.cases[0].title.encode("utf-8", "surrogateescape") == card
