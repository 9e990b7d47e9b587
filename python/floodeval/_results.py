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


def parse_export(text: bytes, titles: bytes):
    """The pvopt and the cases of a run's JSON export, with the titles'
    bytes from the run's list of titles (one a line, as the cards hold
    them), which the JSON shows as text."""
    doc = json.loads(text)
    cases = doc.get("cases", [])
    names = [t.decode("utf-8", "surrogateescape") for t in titles.split(b"\n")[: len(cases)]]
    names += [c.get("title", "") for c in cases[len(names):]]
    return doc.get("pvopt"), [_case(c, t) for c, t in zip(cases, names)]
