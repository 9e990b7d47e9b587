"""Decks built from CaseInputs: every value reads back as the same single,
a run's inputs rebuild a deck that gives the same report, and what cannot
be punched is a ValueError that names the case, the card and the field."""

from __future__ import annotations

import random
import re
import struct
import sys
from fractions import Fraction

import pytest

import floodeval
from conftest import single
from test_runs import differences

CaseInput = floodeval.CaseInput


# A title may hold a control character that a run reads as it stands (here
# a Ctrl-Z that does not begin a block); a written deck holds none, since
# one that lands where a block begins would end the deck.
REFUSED = {"ctrl_z_as_byte_1024": "case 7, the title card: the title holds the control character 0x1A"}


def test_every_successful_plain_golden_deck_rebuilt_from_its_run_gives_the_same_report(golden_runs):
    rebuilt = 0
    found = []
    refused = {}
    for golden in golden_runs:
        if golden.status != 0:
            continue
        first = floodeval.run(golden.deck, deck_name=golden.deck_name, report_name=golden.report_name)
        try:
            deck = floodeval.Deck.from_run(first)
        except ValueError as e:
            refused[golden.name] = str(e).removeprefix("floodeval: ")
            continue
        again = floodeval.run(deck, deck_name=golden.deck_name, report_name=golden.report_name)
        d = differences(golden, again)
        if d:
            found.append(d)
        rebuilt += 1
    assert found == []
    assert refused == REFUSED
    assert rebuilt >= 15


def test_a_rebuilt_deck_keeps_the_cases_and_the_option(example_deck):
    r = floodeval.run(example_deck)
    deck = floodeval.Deck.from_run(r)
    assert deck.pvopt == 1 and len(deck.cases) == 1
    c = deck.cases[0]
    assert (c.title, c.years, (c.g, c.i, c.n)) == ("FLOOD DAMAGE EXAMPLE", (10, 100, 500), (single(0.03), single(0.08), 5))
    assert c.points[:2] == ((50.0, 0.0), (20.0, 1.5))
    assert floodeval.run(deck).report == r.report


def test_a_run_cut_short_cannot_be_rebuilt(example_deck):
    r = floodeval.run(example_deck.replace(b"      0.08", b"      0.00"))
    with pytest.raises(ValueError, match=r"^floodeval: the run ended with status 129 \(run-time error M6101: MATH "
                                         r"- floating-point error: invalid\); a deck is written only from a run that "
                                         r"ended normally, with status 0$"):
        floodeval.Deck.from_run(r)


def test_no_run_that_failed_is_rebuilt_and_the_message_gives_its_ending(golden_runs):
    failed = 0
    for golden in golden_runs:
        if golden.status == 0:
            continue
        r = floodeval.run(golden.deck, deck_name=golden.deck_name, report_name=golden.report_name)
        with pytest.raises(ValueError) as e:
            floodeval.Deck.from_run(r)
        ending = r.ending.replace("\n", " ")
        assert str(e.value).startswith(f"floodeval: the run ended with status {r.status} ({ending})"), golden.name
        failed += 1
    assert failed >= 5


def punched_back(freq: float, dmg: float):
    """The point as a run reads it from a deck built of it, or the fault."""
    try:
        deck = floodeval.Deck([CaseInput("T", points=[(freq, dmg)], years=[])])
    except ValueError as e:
        return str(e)
    p = floodeval.run(deck).cases[0].points[0]
    return p.freq, p.dmg


def same_singles(got, want) -> bool:
    return struct.pack("<ff", *got) == struct.pack("<ff", *want)


def test_short_decimals_of_every_size_read_back_as_the_same_single():
    # The singles nearest to decimals of one to five digits, from the
    # subnormals to 1e38 and of both signs, and the edges of the single's
    # range: each has a text in ten columns (nine after the blank between
    # the fields).
    rng = random.Random(24)
    values = [0.0, 1.0, -1.0, 0.1, 16777216.0, 16777217.0, 3.4028e38, 1.401298464324817e-45,
              single(1.2e-38), single(99999.99), 0.05, 12345678.0, -0.001, 1e-38, -3e38]
    while len(values) < 2000:
        digits = rng.randrange(1, 10 ** rng.randint(1, 5))
        values.append(single(float(f"{'-' if rng.random() < 0.3 else ''}{digits}e{rng.randint(-45, 33)}")))
    values = [v for v in values if v != 0 or str(v) == "0.0"]
    wrong = []
    for freq, dmg in zip(values[::2], values[1::2]):
        got = punched_back(freq, dmg)
        if isinstance(got, str) or not same_singles(got, (freq, dmg)):
            wrong.append((freq, dmg, got))
    assert wrong == []


def test_any_single_reads_back_as_itself_or_its_field_is_named():
    # Singles from random bit patterns mostly need eight or nine digits,
    # which a ten-column field holds only for some exponents and signs.
    rng = random.Random(24)
    punched = refused = 0
    while punched + refused < 1500:
        freq, dmg = struct.unpack("<ff", struct.pack("<II", rng.getrandbits(32), rng.getrandbits(32)))
        if not all(v == v and abs(v) != float("inf") and str(v) != "-0.0" for v in (freq, dmg)):
            continue
        got = punched_back(freq, dmg)
        if isinstance(got, str):
            assert re.match(r"floodeval: case 1, point card 1: (FREQ|DMG) \S+ has no text that fits in columns", got)
            refused += 1
        else:
            assert same_singles(got, (freq, dmg))
            punched += 1
    assert punched > 20 and refused > 1000


def test_economic_values_and_counts_read_back():
    cases = [CaseInput(f"CASE {k}", points=[(50, 0), (1, 2.5)], years=[1, 99999, -9999][: k + 1],
                       g=g, i=i, n=n)
             for k, (g, i, n) in enumerate([(0.0, 0.08, 1), (-0.0125, 1e-38, 80), (1e-30, 99.999, 37)])]
    r = floodeval.run(floodeval.Deck(cases, pvopt=-7))
    assert r.pvopt == -7
    for c, got in zip(cases, r.cases):
        e = got.economics
        assert (got.title, tuple(got.years), e.g, e.i, e.n) == (c.title, c.years, single(c.g), single(c.i), c.n)


def test_a_double_is_punched_as_the_single_it_rounds_to():
    deck = floodeval.Deck([CaseInput("T", points=[(0.1, 1 / 3), (0.30000001192092896 + 1e-17, 2)], years=[])])
    p = floodeval.run(deck).cases[0].points
    assert (p[0].freq, p[0].dmg, p[1].freq) == (single(0.1), single(1 / 3), single(0.3))


def test_numbers_of_other_kinds_are_taken_by_their_value():
    numpy = pytest.importorskip("numpy")
    deck = floodeval.Deck([CaseInput("T", points=[(numpy.float32(0.1), numpy.float64(2)), (1, 3)],
                                     years=[numpy.int64(100)], g=numpy.float32(0.03), i=0.08, n=numpy.int32(5))],
                          pvopt=1)
    c = floodeval.run(deck).cases[0]
    assert (c.points[0].freq, c.years, c.economics.n) == (single(0.1), [100], 5)


@pytest.mark.parametrize("title", [
    "RIVER \"NORTH\" \\ REACH A",
    "caf\u00e9 \u2013 d\u00e9bit",
    b"bytes \xff\xfe not UTF-8".decode("utf-8", "surrogateescape"),
    b"bytes \xff as bytes",
    "x" * 80,
    "  LEADING BLANKS, TRAILING ONES DROPPED   ",
    "",
    "ENDS HERE",
])
def test_a_title_keeps_its_bytes(title):
    r = floodeval.run(floodeval.Deck([CaseInput(title, points=[(1, 1)], years=[])]))
    assert r.status == 0 and len(r.cases) == 1
    want = title if isinstance(title, bytes) else title.encode("utf-8", "surrogateescape")
    assert r.cases[0].title.encode("utf-8", "surrogateescape") == want.rstrip(b" ")


def case(**changes):
    base = dict(title="GOOD", points=[(50, 0), (10, 4)], years=[10])
    base.update(changes)
    return CaseInput(**base)


# Each fault sits in the second case, so that the message must name it.
@pytest.mark.parametrize("second, pvopt, words", [
    (case(title="END OF IT"), 0, 'case 2, the title card: the title begins with "END "'),
    (case(title="END "), 0, 'case 2, the title card: the title begins with "END "'),
    (case(title="END"), 0, 'case 2, the title card: the title begins with "END "'),  # blank-filled, it is
    (case(title="TWO\nLINES"), 0, "case 2, the title card: the title holds a line end"),
    (case(title="CR\r"), 0, "case 2, the title card: the title holds a line end"),
    (case(title="x" * 81), 0, "case 2, the title card: the title has 81 columns, more than the 80"),
    (case(title="\u00e9" * 41), 0, "case 2, the title card: the title has 82 columns"),
    (case(title="\udc80\ud800"), 0, "case 2, the title card: the title cannot be written as UTF-8"),
    (case(title="BELL\a"), 0, "case 2, the title card: the title holds the control character 0x07"),
    (case(title="LEVEE\tNORTH"), 0, "case 2, the title card: the title holds a tab, which a run takes as one column"),
    (case(points=[(1, 1)] * 16), 0, "case 2, the count card: NPT 16 is above the limit of 15 points"),
    (case(years=[1] * 6), 0, "case 2, the count card: NLEV 6 is above the limit of 5 levels"),
    (case(points=[(50, 0), (10, 1e300)]), 0, "case 2, point card 2: DMG 1e\\+300 lies outside the range"),
    (case(points=[(float("nan"), 0)]), 0, "case 2, point card 1: FREQ nan is not a number"),
    (case(points=[(50, 0), (float("-inf"), 0)]), 0, "case 2, point card 2: FREQ -inf is not a number"),
    (case(points=[(50, -0.0)]), 0, "case 2, point card 1: DMG -0 cannot be punched"),
    (case(points=[(-1.23456789e-25, 1)]), 0, "case 2, point card 1: FREQ .* has no text that fits in columns 1-10"),
    (case(years=[10, 100000]), 0, r"case 2, level card 2: YEARS 100000 does not fit in columns 1-5 \(I5\)"),
    (case(years=[2 ** 40]), 0, "case 2, level card 1: YEARS 1099511627776 lies outside the range of a whole"),
    (case(years=[10, 2 ** 63 - 1]), 0, "case 2, level card 2: YEARS 9223372036854775807 lies outside the range"),
    (case(g=0.03, i=0.08, n=-2 ** 63), 1, "case 2, the economic card: N -9223372036854775808 lies outside"),
    (case(g=0.03, i=0.08, n=81), 1, "case 2, the economic card: N 81 is above the limit of 80 years"),
    (case(g=0.03, i=float("inf"), n=5), 1, "case 2, the economic card: I inf is not a number"),
    (case(g=1e39, i=0.08, n=5), 1, "case 2, the economic card: G 1e\\+39 lies outside the range"),
    (case(g=0.03, i=0.08, n=-10000), 1, "case 2, the economic card: N -10000 does not fit"),
    (case(g=0.03, n=5), 1, "case 2, the economic card: G, I and N are given together; I missing"),
    (case(), 1, "case 2, the economic card: PVOPT is 1, so every case needs its economic card"),
])
def test_a_value_that_cannot_be_punched_names_the_case_the_card_and_the_field(second, pvopt, words):
    economics = dict(g=0.03, i=0.08, n=5) if pvopt else {}
    first = case(**economics)
    with pytest.raises(ValueError, match=f"^floodeval: {words}"):
        floodeval.Deck([first, second], pvopt=pvopt)


@pytest.mark.parametrize("pvopt, words", [
    (100000, r"the option card: PVOPT 100000 does not fit in columns 1-5 \(I5\)"),
    (-2 ** 31 - 1, "the option card: PVOPT -2147483649 lies outside the range of a whole number"),
    # Past 64 bits, refused before the library sees it.
    pytest.param(10 ** 5000, r"pvopt about 10\*\*5000 lies outside the range of a whole number", id="10**5000"),
])
def test_an_option_that_cannot_be_punched_names_the_option_card(pvopt, words):
    with pytest.raises(ValueError, match=f"^floodeval: {words}"):
        floodeval.Deck([], pvopt=pvopt)


@pytest.mark.parametrize("make, words", [
    (lambda: CaseInput("X", [(10 ** 400, 0), (10, 2)]), r"points\[0\] freq about 10\*\*400 "),
    (lambda: CaseInput("X", [(50, 0), (10, -10 ** 400)]), r"points\[1\] dmg about -10\*\*400 "),
    (lambda: CaseInput("X", [(2 ** 1024, 0)]), r"points\[0\] freq about 10\*\*308 "),
    (lambda: CaseInput("X", [(Fraction(10 ** 400, 3), 0)]), r"points\[0\] freq about 10\*\*400 "),
    (lambda: CaseInput("X", [(Fraction(1, 10 ** 400), 0)]), r"points\[0\] freq about 10\*\*-400 "),
    (lambda: CaseInput("X", g=-10 ** 400, i=0.08, n=5), r"g about -10\*\*400 "),
    (lambda: CaseInput("X", g=0.03, i=Fraction(-1, 10 ** 330), n=5), r"i about -10\*\*-330 "),
])
def test_a_number_that_no_float_holds_is_a_value_error(make, words):
    with pytest.raises(ValueError, match=f"^floodeval: {words}lies outside the range of a float$"):
        make()


@pytest.mark.parametrize("make, words", [
    # Past the digits Python writes as decimal (3.11 on), and just past 64 bits.
    (lambda: CaseInput("X", years=[10, 10 ** 5000]), r"years\[1\] about 10\*\*5000 "),
    (lambda: CaseInput("X", years=[2 ** 63]), r"years\[0\] about 10\*\*19 "),
    (lambda: CaseInput("X", g=0.03, i=0.08, n=-10 ** 5000), r"n about -10\*\*5000 "),
    (lambda: CaseInput("X", g=0.03, i=0.08, n=-2 ** 63 - 1), r"n about -10\*\*19 "),
])
def test_a_whole_number_past_64_bits_is_a_value_error(make, words):
    with pytest.raises(ValueError, match=f"^floodeval: {words}lies outside the range of a whole number$"):
        make()


def test_the_largest_and_least_floats_are_taken_to_the_deck_to_judge():
    # Held by a float, they are the deck's to refuse: a single holds neither.
    big, least = CaseInput("X", [(int(sys.float_info.max), 0)]), CaseInput("X", [(Fraction(1, 2 ** 1074), 0)])
    assert (big.points[0][0], least.points[0][0]) == (sys.float_info.max, 5e-324)
    for c in (big, least):
        with pytest.raises(ValueError, match="^floodeval: case 1, point card 1: FREQ .* lies outside the range of a single"):
            floodeval.Deck([c])


def test_economics_on_a_deck_without_the_section_is_a_value_error():
    with pytest.raises(ValueError, match="case 1, the economic card: PVOPT is 0, so no case reads an economic card"):
        floodeval.Deck([case(g=0.03, i=0.08, n=5)])


@pytest.mark.parametrize("make, words", [
    (lambda: CaseInput(5), "title is a str, not int"),
    (lambda: CaseInput(None), "title is a str, not NoneType"),
    (lambda: CaseInput("T", points="50 0"), "points are a list, not str"),
    (lambda: CaseInput("T", points=5), "points are a list, not int"),
    (lambda: CaseInput("T", points=[(50,)]), r"points\[0\] is a \(freq, dmg\) pair"),
    (lambda: CaseInput("T", points=[(50, 0), (1, 2, 3)]), r"points\[1\] is a \(freq, dmg\) pair"),
    (lambda: CaseInput("T", points=[("50", "0")]), r"points\[0\] freq is a real number .* not str"),
    (lambda: CaseInput("T", points=[(50, None)]), r"points\[0\] dmg is a real number .* not NoneType"),
    (lambda: CaseInput("T", points=[(True, 1)]), r"points\[0\] freq is a real number .* not bool"),
    (lambda: CaseInput("T", years=[10.0]), r"years\[0\] is a whole number \(int\), not float"),
    (lambda: CaseInput("T", years=["10"]), r"years\[0\] is a whole number \(int\), not str"),
    (lambda: CaseInput("T", g="0.03", i=0.08, n=5), "g is a real number"),
    (lambda: CaseInput("T", g=0.03, i=0.08, n=5.0), r"n is a whole number \(int\), not float"),
    (lambda: floodeval.Deck("cases"), "a deck's cases are a list of CaseInput, not str"),
    (lambda: floodeval.Deck(None), "a deck's cases are a list of CaseInput, not NoneType"),
    (lambda: floodeval.Deck([("T", [(1, 1)], [])]), "a deck's case is a CaseInput, not tuple"),
    (lambda: floodeval.Deck([], pvopt=1.0), r"pvopt is a whole number \(int\), not float"),
    (lambda: floodeval.Deck([], pvopt=None), r"pvopt is a whole number \(int\), not NoneType"),
])
def test_wrong_types_are_type_errors(make, words):
    with pytest.raises(TypeError, match=words):
        make()


def test_a_deck_is_its_bytes_for_run_and_check():
    deck = floodeval.Deck([case(), case(title="SECOND", points=[(20, 1.5), (2, 7.25)], years=[])])
    text = bytes(deck)
    assert text == b"    0\nGOOD\n    2    1\n       50.        0.\n       10.        4.\n   10\n" \
                   b"SECOND\n    2    0\n       20.       1.5\n        2.      7.25\nEND\n"
    assert floodeval.run(deck).report == floodeval.run(text).report != b""
    assert floodeval.check(deck) == []
    assert deck == floodeval.Deck(list(deck.cases)) and hash(deck) == hash(floodeval.Deck(deck.cases))
    assert repr(deck) == "<floodeval.Deck pvopt=0 cases=2 bytes=134>"
    with pytest.raises(AttributeError):
        deck.pvopt = 1  # the bytes are punched once, from the values given


def test_points_may_be_a_runs_points():
    r = floodeval.run(floodeval.Deck([case()]))
    again = CaseInput("T", points=r.cases[0].points, years=[10])
    assert again.points == ((50.0, 0.0), (10.0, 4.0))


def test_points_may_be_an_array_of_pairs():
    np = pytest.importorskip("numpy")
    pd = pytest.importorskip("pandas")
    pairs = [(50, 0), (10, 4.0), (1, 22.5)]
    table = pd.DataFrame(pairs, columns=["freq", "dmg"])
    given = {
        "float64 array": np.array(pairs),
        "float32 array": np.array(pairs, dtype=np.float32),
        "int array": np.array([(50, 0), (10, 4)]),
        "DataFrame.values": table.values,
        "DataFrame.to_numpy()": table.to_numpy(),
        "DataFrame": table,
        "list of rows": list(np.array(pairs)),
        "empty (0, 2)": np.empty((0, 2)),
    }
    got = {name: CaseInput("T", points=points).points for name, points in given.items()}
    want = ((50.0, 0.0), (10.0, 4.0), (1.0, 22.5))
    assert got == {**{name: want for name in given}, "int array": want[:2], "empty (0, 2)": ()}
    assert all(type(v) is float for p in got["int array"] for v in p)
    # An array punches as the pairs do.
    assert bytes(floodeval.Deck([CaseInput("T", points=table.values, years=[10])])) == \
        bytes(floodeval.Deck([CaseInput("T", points=pairs, years=[10])]))


@pytest.mark.parametrize("shape", [(3,), (3, 3), (2, 2, 2), (0,)])
def test_an_array_of_another_shape_is_a_value_error(shape):
    np = pytest.importorskip("numpy")
    with pytest.raises(ValueError, match=rf"^floodeval: a case's points are \(freq, dmg\) pairs: .* \(k, 2\), "
                                         rf"not {re.escape(str(shape))}$"):
        CaseInput("T", points=np.zeros(shape))


def test_an_array_of_booleans_or_texts_is_a_type_error():
    np = pytest.importorskip("numpy")
    with pytest.raises(TypeError, match=r"points\[0\] freq is a real number .* not bool"):
        CaseInput("T", points=np.array([[True, False]]))
    with pytest.raises(TypeError, match=r"points\[0\] freq is a real number .* not str"):
        CaseInput("T", points=np.array([["50", "0"]]))
