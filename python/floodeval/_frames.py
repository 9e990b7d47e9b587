"""A run's tables as pandas DataFrames; pandas and numpy are imported only
here."""

from __future__ import annotations

from typing import TYPE_CHECKING, Dict

from . import _library

if TYPE_CHECKING:
    import pandas

# The frames, named as the tables are, in the library's order.
FRAMES = {
    "cases": _library.CASES,
    "points": _library.POINTS,
    "levels": _library.LEVELS,
    "residuals": _library.RESIDUALS,
    "economics": _library.ECONOMICS,
    "years": _library.YEARS,
}


def _pandas():
    try:
        import numpy
        import pandas
    except ImportError as e:
        raise ImportError(
            "floodeval: Run.to_frames needs pandas (and numpy), which is not installed "
            "(pip install pandas, or the system's python3-pandas); the rest of floodeval works without it"
        ) from e
    return pandas, numpy


def frames(tables: Dict[int, _library.Table], titles: bytes) -> "Dict[str, pandas.DataFrame]":
    pd, np = _pandas()
    kinds = {_library.INT32: np.dtype(np.int32), _library.FLOAT32: np.dtype(np.float32),
             _library.FLOAT64: np.dtype(np.float64)}
    out = {}
    for name, number in FRAMES.items():
        table = tables[number]
        columns = {}
        for column, kind, values in zip(table.names, table.types, table.values):
            if kind == _library.TEXT:
                # The titles, whole, from the run's list of them.
                texts = titles.split(b"\n")[: table.rows]
                columns[column] = np.array([t.decode("utf-8", "surrogateescape") for t in texts], dtype=object)
            elif column == "best":
                # A return period, or none: NaN in the table, <NA> here.
                columns[column] = pd.array(np.frombuffer(values, dtype=kinds[kind]), dtype="Int32")
            else:
                columns[column] = np.frombuffer(values, dtype=kinds[kind])
        # The views are of the Run's own bytes, which stay as they are:
        # pandas copies them once into the frame's blocks, so that the
        # frame may be changed like any other.
        out[name] = pd.DataFrame(columns, copy=True)
    # The points and levels each case read.
    cases = out["cases"]
    for column, frame in (("npt", "points"), ("nlev", "levels")):
        counted = np.bincount(out[frame]["case"].to_numpy(), minlength=len(cases) + 1)[1:]
        cases[column] = counted.astype(np.int32)
    return out
