"""A run's cases as pandas DataFrames; pandas is imported only here."""

from __future__ import annotations

from typing import Dict, List

from ._results import Case


def _pandas():
    try:
        import pandas
    except ImportError as e:
        raise ImportError(
            "floodeval: Run.to_frames needs pandas, which is not installed "
            "(pip install pandas, or the system's python3-pandas); the rest of floodeval works without it"
        ) from e
    return pandas


def frames(cases: List[Case]) -> Dict[str, "pandas.DataFrame"]:  # noqa: F821
    pd = _pandas()
    nan = float("nan")

    def real(v):
        return nan if v is None else v

    def at(values, k):
        return nan if values is None or k >= len(values) or values[k] is None else values[k]

    case_rows: Dict[str, list] = {k: [] for k in (
        "case", "title", "npt", "nlev", "sumbefore", "g", "i", "n", "crf", "sumratio", "alpha")}
    levels = max((len(c.years) for c in cases), default=0)
    point_rows: Dict[str, list] = {k: [] for k in ("case", "point", "freq", "dmg", "avgdmg", "disfreq", "before")}
    for k in range(levels):
        point_rows[f"resid_{k + 1}"] = []
    level_rows: Dict[str, list] = {k: [] for k in ("case", "level", "years", "sumresid", "redpv", "redtv")}
    year_rows: Dict[str, list] = {k: [] for k in ("case", "n", "grow", "disc", "ratio")}

    for number, c in enumerate(cases, 1):
        e = c.economics
        for name, value in (("case", number), ("title", c.title), ("npt", len(c.points)), ("nlev", len(c.years)),
                            ("sumbefore", real(c.sumbefore)),
                            ("g", real(e.g) if e else nan), ("i", real(e.i) if e else nan),
                            ("n", e.n if e and e.n is not None else None),
                            ("crf", real(e.crf) if e else nan), ("sumratio", real(e.sumratio) if e else nan),
                            ("alpha", real(e.alpha) if e else nan)):
            case_rows[name].append(value)
        for j, p in enumerate(c.points, 1):
            point_rows["case"].append(number)
            point_rows["point"].append(j)
            point_rows["freq"].append(real(p.freq))
            point_rows["dmg"].append(real(p.dmg))
            point_rows["avgdmg"].append(real(p.avgdmg))
            point_rows["disfreq"].append(real(p.disfreq))
            point_rows["before"].append(real(p.before))
            for k in range(levels):
                point_rows[f"resid_{k + 1}"].append(at(p.resid, k))
        for k, years in enumerate(c.years):
            level_rows["case"].append(number)
            level_rows["level"].append(k + 1)
            level_rows["years"].append(years)
            level_rows["sumresid"].append(at(c.sumresid, k))
            level_rows["redpv"].append(at(c.redpv, k))
            level_rows["redtv"].append(at(e.redtv, k) if e else nan)
        if e:
            for y in e.years:
                year_rows["case"].append(number)
                year_rows["n"].append(y.n)
                year_rows["grow"].append(real(y.grow))
                year_rows["disc"].append(real(y.disc))
                year_rows["ratio"].append(real(y.ratio))

    out = {}
    for name, rows, reals in (("cases", case_rows, ("sumbefore", "g", "i", "crf", "sumratio", "alpha")),
                              ("points", point_rows, tuple(k for k in point_rows if k not in ("case", "point"))),
                              ("levels", level_rows, ("sumresid", "redpv", "redtv")),
                              ("years", year_rows, ("grow", "disc", "ratio"))):
        frame = pd.DataFrame(rows)
        for column in reals:
            frame[column] = frame[column].astype("float64")
        out[name] = frame
    # A life that was never read is missing, not 0.
    out["cases"]["n"] = out["cases"]["n"].astype("Int64")
    return out
