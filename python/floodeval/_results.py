"""A run's results as Python objects, read from the run's JSON export.

The names are those of the JSON export (and of the report's symbols, in
lower case). Every real is the single the run stored, widened to a Python
float without change; None stands where the run stored nothing.
"""

from __future__ import annotations

import json
import struct
from array import array
from dataclasses import dataclass, field
from typing import Any, Dict, List, Optional

_single = struct.Struct("<f")
_pack, _unpack = _single.pack, _single.unpack


def _one(v: Optional[float]) -> Optional[float]:
    # The export writes the shortest decimal that reads back as the same
    # single; read as a double and rounded to a single, it gives the
    # stored value exactly (a test holds this for singles of every kind).
    return None if v is None else _unpack(_pack(v))[0]


def _singles(vs: List[Any]) -> List[Optional[float]]:
    """Numbers of the export as singles, all at once; a None (a value the
    export could not write as a number) stays None."""
    try:
        return array("f", vs).tolist()
    except TypeError:
        return [_one(v) for v in vs]


@dataclass
class Point:
    """One point of a case's damage-frequency curve and the interval that
    ends at it (the first point's interval values are 0).

    ``freq`` and ``dmg`` are read from the point card; the others are None
    when the case ended before its damage values were computed. ``resid``
    holds one value per protection level.
    """

    freq: Optional[float]
    dmg: Optional[float]
    avgdmg: Optional[float] = None
    disfreq: Optional[float] = None
    before: Optional[float] = None
    resid: Optional[List[Optional[float]]] = None


@dataclass
class Year:
    """One year row of the economic section: the growth factor, the
    discount factor and their ratio for year ``n``."""

    n: int
    grow: Optional[float]
    disc: Optional[float]
    ratio: Optional[float]


@dataclass
class Economics:
    """A case's economic section. Each value is None when the run ended
    before it was stored; ``years`` holds the rows computed."""

    g: Optional[float] = None
    i: Optional[float] = None
    n: Optional[int] = None
    crf: Optional[float] = None
    years: List[Year] = field(default_factory=list)
    sumratio: Optional[float] = None
    alpha: Optional[float] = None
    redtv: Optional[List[Optional[float]]] = None


@dataclass
class Case:
    """One case of the deck as far as the run got with it.

    ``title`` is the title card's columns 1 to 80 without trailing blanks,
    its bytes decoded as UTF-8 with ``surrogateescape`` (so
    ``title.encode("utf-8", "surrogateescape")`` gives them back).
    ``years`` are the protection levels' return periods. The sums and
    ``economics`` are None when the case ended before they were computed;
    ``economics`` is None as well when the deck asks for no economic
    section.
    """

    title: str
    years: List[int]
    points: List[Point]
    sumbefore: Optional[float] = None
    sumresid: Optional[List[Optional[float]]] = None
    redpv: Optional[List[Optional[float]]] = None
    economics: Optional[Economics] = None


def _list(vs: Optional[List[Any]]) -> Optional[List[Optional[float]]]:
    return None if vs is None else _singles(vs)


def _points(ps: List[Dict[str, Any]]) -> List[Point]:
    # Within a case either every point has its interval values or none has.
    if ps and "avgdmg" in ps[0]:
        v = _singles([x for p in ps for x in (p["freq"], p["dmg"], p["avgdmg"], p["disfreq"], p["before"])])
        return [Point(v[5 * j], v[5 * j + 1], v[5 * j + 2], v[5 * j + 3], v[5 * j + 4], _list(p.get("resid")))
                for j, p in enumerate(ps)]
    v = _singles([x for p in ps for x in (p["freq"], p["dmg"])])
    return [Point(v[2 * j], v[2 * j + 1]) for j in range(len(ps))]


def _economics(e: Dict[str, Any]) -> Economics:
    ys = e.get("years", ())
    v = _singles([x for y in ys for x in (y["grow"], y["disc"], y["ratio"])])
    return Economics(
        _one(e.get("g")), _one(e.get("i")), e.get("n"), _one(e.get("crf")),
        [Year(y["n"], v[3 * k], v[3 * k + 1], v[3 * k + 2]) for k, y in enumerate(ys)],
        _one(e.get("sumratio")), _one(e.get("alpha")), _list(e.get("redtv")),
    )


def _case(c: Dict[str, Any], title: str) -> Case:
    e = c.get("economics")
    return Case(
        title,
        c.get("years", []),
        _points(c.get("points", [])),
        _one(c.get("sumbefore")),
        _list(c.get("sumresid")),
        _list(c.get("redpv")),
        _economics(e) if e is not None else None,
    )


# --- titles

_REPLACEMENT = "\ufffd"


# The second byte's range where the lead byte narrows it: no overlong
# forms, no surrogates, nothing above U+10FFFF, and no C1 controls
# (U+0080 to U+009F), which the exports replace as well.
_SECOND_BYTE = {0xC2: (0xA0, 0xBF), 0xE0: (0xA0, 0xBF), 0xED: (0x80, 0x9F), 0xF0: (0x90, 0xBF), 0xF4: (0x80, 0x8F)}


def _sequence_length(b: bytes, at: int) -> int:
    """The length of the well-formed UTF-8 sequence at `at` that the
    exports keep, 0 when they replace the byte."""
    lead = b[at]
    n = 2 if 0xC2 <= lead <= 0xDF else 3 if 0xE0 <= lead <= 0xEF else 4 if 0xF0 <= lead <= 0xF4 else 0
    if n == 0 or at + n > len(b):
        return 0
    low, high = _SECOND_BYTE.get(lead, (0x80, 0xBF))
    if not low <= b[at + 1] <= high or any(not 0x80 <= b[at + k] <= 0xBF for k in range(2, n)):
        return 0
    return n


def exported_text(b: bytes) -> str:
    """Bytes as the exports show them: each byte that is a control
    character (other than tab and line feed) or not part of well-formed
    UTF-8 becomes U+FFFD."""
    out = []
    at = 0
    while at < len(b):
        c = b[at]
        if c < 0x80:
            out.append(_REPLACEMENT if (c < 0x20 and c not in (9, 10)) or c == 0x7F else chr(c))
            at += 1
            continue
        n = _sequence_length(b, at)
        if n == 0:
            out.append(_REPLACEMENT)
            at += 1
        else:
            out.append(b[at : at + n].decode("utf-8"))
            at += n
    return "".join(out)


def title_cards(deck: bytes) -> List[bytes]:
    """Every record of the deck as a title card reads it: the bytes up to
    the first carriage return or line feed, columns 1 to 80, without
    trailing blanks. Ctrl-Z and NUL bytes at the very end of the deck are
    never read."""
    deck = deck.rstrip(b"\x1a\x00")
    records = deck.split(b"\n")
    if records and records[-1] == b"":
        records.pop()
    return [r.split(b"\r", 1)[0][:80].rstrip(b" ") for r in records]


def recover_titles(exported: List[str], deck: bytes) -> List[str]:
    """The cases' titles with their bytes, where the export replaced some.

    The export turns bytes that are not UTF-8 into U+FFFD. Those titles are
    found again among the deck's records, in the cases' order, as the
    first record after the last title found that the export would show as
    that title; a title that is not found stays as exported."""
    if not any(_REPLACEMENT in t for t in exported):
        return exported
    cards = title_cards(deck)
    at = 0
    titles = []
    for t in exported:
        found = None
        if _REPLACEMENT in t:
            for k in range(at, len(cards)):
                if _replaced_somewhere(cards[k]) and exported_text(cards[k]) == t:
                    found = k
                    break
        else:
            raw = t.encode("utf-8")
            for k in range(at, len(cards)):
                if cards[k] == raw:
                    found = k
                    break
        if found is None:
            titles.append(t)
        else:
            titles.append(cards[found].decode("utf-8", "surrogateescape"))
            at = found + 1
    return titles


def _replaced_somewhere(card: bytes) -> bool:
    # Only a card with a byte beyond ASCII or a control character can show
    # a U+FFFD in the export.
    return any(c >= 0x80 or c < 0x20 or c == 0x7F for c in card)


def parse_export(text: bytes, deck: bytes):
    """The pvopt and the cases of a JSON export of a run of `deck`."""
    doc = json.loads(text)
    cases = doc.get("cases", [])
    titles = recover_titles([c.get("title", "") for c in cases], deck)
    return doc.get("pvopt"), [_case(c, t) for c, t in zip(cases, titles)]
