"""A run's results as Python objects, built from the run's tables.

The names are those of the JSON export (and of the report's symbols, in
lower case). Every real is the single the run stored, widened to a Python
float without change; None stands where the run stored nothing.
"""

from __future__ import annotations

import gc
import math
from array import array
from bisect import bisect_left
from itertools import accumulate
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Sequence

from . import _library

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
    before it was stored; ``years`` holds the rows computed.

    A run priced with costs gives, beside ``redtv``, each level's
    ``annual_cost``, ``net_benefit`` and ``bcr`` (None for a level the
    costs do not price) and ``best``, the return period of the level of
    greatest net benefit (None when none is above 0); they are None for a
    run not priced."""

    g: Optional[float] = None
    i: Optional[float] = None
    n: Optional[int] = None
    crf: Optional[float] = None
    years: List[Year] = field(default_factory=list)
    sumratio: Optional[float] = None
    alpha: Optional[float] = None
    redtv: Optional[List[Optional[float]]] = None
    annual_cost: Optional[List[Optional[float]]] = None
    net_benefit: Optional[List[Optional[float]]] = None
    bcr: Optional[List[Optional[float]]] = None
    best: Optional[int] = None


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


def _reals(data: bytes) -> List[float]:
    return array("f", data).tolist()


def _wholes(data: bytes) -> List[int]:
    return array("i", data).tolist()


def _stored(v: float) -> Optional[float]:
    return None if math.isnan(v) else v


def _starts(numbers: Sequence[int], count: int) -> List[int]:
    """Where each case's rows begin in a table whose `case` column is
    `numbers` (rows in the cases' order), and where the last one ends."""
    return [bisect_left(numbers, number) for number in range(1, count + 2)]


class _Columns:
    """A table's columns by name, read into Python lists on first use."""

    def __init__(self, table: _library.Table) -> None:
        self.rows = table.rows
        self._at = {name: (kind, values) for name, kind, values in zip(table.names, table.types, table.values)}

    def __getitem__(self, name: str) -> list:
        kind, values = self._at[name]
        if kind == _library.FLOAT64:
            return array("d", values).tolist()
        return _wholes(values) if kind == _library.INT32 else _reals(values)

    def __contains__(self, name: str) -> bool:
        return name in self._at


def cases_from_tables(tables: Dict[int, _library.Table], titles: bytes, pvopt: Optional[int]) -> List[Case]:
    """The cases of a run from its tables, with the titles' bytes from the
    run's list of titles (one a line, as the cards hold them).

    What each case had stored when the run left it follows from the NaNs
    of the tables: the damage items from SUMBEFORE, the economic steps from
    CRF, SUMRATIO, ALPHA and REDTV. A case without levels has no REDTV to
    tell by; its total values, none, follow ALPHA at once."""
    if not tables:
        return []
    # Some 40 objects a case, none of them in a cycle: the collector's
    # passes over them would take as long as making them.
    collecting = gc.isenabled()
    gc.disable()
    try:
        return _cases(tables, titles, pvopt)
    finally:
        if collecting:
            gc.enable()


def _cases(tables: Dict[int, _library.Table], titles: bytes, pvopt: Optional[int]) -> List[Case]:
    cases = _Columns(tables[_library.CASES])
    count = cases.rows
    names = [t.decode("utf-8", "surrogateescape") for t in titles.split(b"\n")[:count]]
    names += [""] * (count - len(names))
    sumbefore = cases["sumbefore"]
    damage = [not math.isnan(v) for v in sumbefore]

    levels = _Columns(tables[_library.LEVELS])
    level_rows = _starts(levels["case"], count)
    level_years, sumresid, redpv, redtv = levels["years"], levels["sumresid"], levels["redpv"], levels["redtv"]

    # Every point at once; those of a case whose damage items were not
    # computed have none of them.
    points = _Columns(tables[_library.POINTS])
    point_case = points["case"]
    point_rows = _starts(point_case, count)
    avgdmg, disfreq, before = points["avgdmg"], points["disfreq"], points["before"]
    widths = [level_rows[c] - level_rows[c - 1] for c in point_case]
    resid = _Columns(tables[_library.RESIDUALS])["resid"]
    resids: List[Optional[list]] = [resid[at - w:at] for at, w in zip(accumulate(widths), widths)]
    for k in range(count):
        if not damage[k]:
            p0, p1 = point_rows[k], point_rows[k + 1]
            for column in (avgdmg, disfreq, before, resids):
                column[p0:p1] = [None] * (p1 - p0)
    point_list = list(map(Point, points["freq"], points["dmg"], avgdmg, disfreq, before, resids))

    economics = _Columns(tables[_library.ECONOMICS])
    economic_row = {number: row for row, number in enumerate(economics["case"])}
    g, i, n = economics["g"], economics["i"], economics["n"]
    crf, sumratio, alpha = economics["crf"], economics["sumratio"], economics["alpha"]
    priced = "best" in economics
    if priced:
        best = economics["best"]
        annual_cost, net_benefit, bcr = levels["annual_cost"], levels["net_benefit"], levels["bcr"]
    years = _Columns(tables[_library.YEARS])
    year_rows = _starts(years["case"], count)
    year_list = list(map(Year, years["n"], years["grow"], years["disc"], years["ratio"]))
    economics_on = bool(pvopt)

    out = []
    for k in range(count):
        l0, l1 = level_rows[k], level_rows[k + 1]
        case = Case(names[k], level_years[l0:l1], point_list[point_rows[k]:point_rows[k + 1]])
        if damage[k]:
            case.sumbefore = sumbefore[k]
            case.sumresid = sumresid[l0:l1]
            case.redpv = redpv[l0:l1]
            if economics_on:
                row = economic_row.get(k + 1)
                e = Economics()
                if row is not None:
                    e.g, e.i, e.n = g[row], i[row], n[row]
                    e.crf, e.sumratio, e.alpha = _stored(crf[row]), _stored(sumratio[row]), _stored(alpha[row])
                    e.years = year_list[year_rows[k]:year_rows[k + 1]]
                    totals = redtv[l0:l1]
                    if (not math.isnan(totals[0])) if totals else e.alpha is not None:
                        e.redtv = totals
                        if priced:
                            e.annual_cost = [_stored(v) for v in annual_cost[l0:l1]]
                            e.net_benefit = [_stored(v) for v in net_benefit[l0:l1]]
                            e.bcr = [_stored(v) for v in bcr[l0:l1]]
                            e.best = None if math.isnan(best[row]) else int(best[row])
                case.economics = e
        out.append(case)
    return out
