"""A run's cases as pandas DataFrames; pandas is imported only here."""

from __future__ import annotations

from typing import TYPE_CHECKING, Dict, List, Optional, Sequence

from ._results import Case

if TYPE_CHECKING:
    import pandas

NAN = float("nan")


def _pandas():
    try:
        import pandas
    except ImportError as e:
        raise ImportError(
            "floodeval: Run.to_frames needs pandas, which is not installed "
            "(pip install pandas, or the system's python3-pandas); the rest of floodeval works without it"
        ) from e
    return pandas


def _at(values: Optional[Sequence[Optional[float]]], k: int) -> float:
    if values is None or k >= len(values):
        return NAN
    v = values[k]
    return NAN if v is None else v


def _real(v: Optional[float]) -> float:
    return NAN if v is None else v


def frames(cases: List[Case]) -> "Dict[str, pandas.DataFrame]":
    pd = _pandas()
    levels = max((len(c.years) for c in cases), default=0)
    case_rows = []
    point_rows = []
    level_rows = []
    year_rows = []
    for number, c in enumerate(cases, 1):
        e = c.economics
        if e is None:
            case_rows.append((number, c.title, len(c.points), len(c.years), _real(c.sumbefore),
                              NAN, NAN, None, NAN, NAN, NAN))
        else:
            case_rows.append((number, c.title, len(c.points), len(c.years), _real(c.sumbefore),
                              _real(e.g), _real(e.i), e.n, _real(e.crf), _real(e.sumratio), _real(e.alpha)))
            year_rows.extend((number, y.n, _real(y.grow), _real(y.disc), _real(y.ratio)) for y in e.years)
        point_rows.extend(
            (number, j, _real(p.freq), _real(p.dmg), _real(p.avgdmg), _real(p.disfreq), _real(p.before),
             *(_at(p.resid, k) for k in range(levels)))
            for j, p in enumerate(c.points, 1))
        redtv = e.redtv if e is not None else None
        level_rows.extend((number, k + 1, years, _at(c.sumresid, k), _at(c.redpv, k), _at(redtv, k))
                          for k, years in enumerate(c.years))

    def frame(rows, columns, reals):
        f = pd.DataFrame.from_records(rows, columns=columns)
        for column in reals:
            f[column] = f[column].astype("float64")
        return f

    point_reals = ["freq", "dmg", "avgdmg", "disfreq", "before"] + [f"resid_{k + 1}" for k in range(levels)]
    out = {
        "cases": frame(case_rows, ["case", "title", "npt", "nlev", "sumbefore", "g", "i", "n", "crf", "sumratio",
                                   "alpha"], ["sumbefore", "g", "i", "crf", "sumratio", "alpha"]),
        "points": frame(point_rows, ["case", "point"] + point_reals, point_reals),
        "levels": frame(level_rows, ["case", "level", "years", "sumresid", "redpv", "redtv"],
                        ["sumresid", "redpv", "redtv"]),
        "years": frame(year_rows, ["case", "n", "grow", "disc", "ratio"], ["grow", "disc", "ratio"]),
    }
    # A life that was never read is missing, not 0.
    out["cases"]["n"] = out["cases"]["n"].astype("Int64")
    return out
