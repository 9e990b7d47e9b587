"""Two reports compared: floodeval.compare, over floodeval_compare_reports."""

from __future__ import annotations

import ctypes
import math
import os
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, List, Optional, Tuple, Union

from . import _library
from ._run import _label, _text

if TYPE_CHECKING:
    import pandas

# A report: a path to its file or its bytes.
ReportSource = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview]

# As include/floodeval.h has them.
_STDOUT = 2
_DIFFERENCES = 9
_INT32, _TEXT, _INT64, _FLOAT64 = 1, 3, 4, 5
_USAGE = 2


class _Column(ctypes.Structure):
    # floodeval_column
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int), ("values", ctypes.c_void_p)]


def _calls():
    # Function objects of this module's own, so that their argument types
    # are set here alone, whatever another module sets for the same names.
    lib = _library._lib
    handle = ctypes.c_void_p
    compare = lib["floodeval_compare_reports"]
    compare.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                        ctypes.c_char_p]
    compare.restype = handle
    status = lib["floodeval_status"]
    status.argtypes = [handle]
    status.restype = ctypes.c_int
    message = lib["floodeval_message"]
    message.argtypes = [handle]
    message.restype = ctypes.c_char_p
    output = lib["floodeval_output"]
    output.argtypes = [handle, ctypes.c_uint, ctypes.POINTER(ctypes.c_size_t)]
    output.restype = ctypes.c_void_p
    table = lib["floodeval_table"]
    table.argtypes = [handle, ctypes.c_int, ctypes.POINTER(ctypes.POINTER(_Column)),
                      ctypes.POINTER(ctypes.c_size_t)]
    table.restype = ctypes.c_size_t
    free = lib["floodeval_free"]
    free.argtypes = [handle]
    free.restype = None
    return compare, status, message, output, table, free


_compare_reports, _status, _message, _output, _table, _free = _calls()


@dataclass(frozen=True)
class Difference:
    """One difference between two reports, as the listing names it.

    Attributes:
        line: the record's line in the old report, from 1; 0 for a record
            only in the new one.
        case: the case of the old report the record stands in, from 1; 0
            before the first case.
        row: a number's row: "frequency 10.0000", "year 2", "SUM", or a
            label such as "ALPHA"; "" for a record.
        column: a number's column heading: "DAMAGE", "50YEAR"; "" for a
            value by its label and for a record.
        old, new: the two numbers' fields, or the two records (without
            line end and trailing blanks; a record longer than 256 bytes by
            its first 256); None for the report a record is not in.
        ulps: new less old in units of the last digit of the field with
            more decimals; None for asterisks and records.
        kind: "number", "record", "title", "only in old" or "only in new".
        new_line: the record's line in the new report; 0 for a record only
            in the old one.
    """

    line: int
    case: int
    row: str
    column: str
    old: Optional[str]
    new: Optional[str]
    ulps: Optional[int]
    kind: str
    new_line: int


# A frame's columns, as Difference has them.
_FIELDS = ("line", "case", "row", "column", "old", "new", "ulps", "kind", "new_line")


class Comparison:
    """Two reports compared, as ``floodeval --compare OLD NEW`` compares them.

    Attributes:
        same: True when the two agree: what a copy of a report picks up on
            its way into an archive (CR LF against LF, trailing blanks, a
            final Ctrl-Z, a page eject as a form feed or as "1" in column 1)
            does not count.
        differences: each Difference, in the order found.
        listing: the listing and its summary line, as the command prints them.
        summary: the summary line: "old and new agree: 157 records compared".
        old_name, new_name: the names the listing gives the two reports.
    """

    __slots__ = ("same", "differences", "listing", "summary", "old_name", "new_name")

    def __init__(self, same: bool, differences: List[Difference], listing: str, summary: str, old_name: str,
                 new_name: str) -> None:
        self.same = same
        self.differences = differences
        self.listing = listing
        self.summary = summary
        self.old_name = old_name
        self.new_name = new_name

    def __reduce__(self) -> tuple:
        return (Comparison, (self.same, self.differences, self.listing, self.summary, self.old_name,
                             self.new_name))

    def to_frame(self) -> "pandas.DataFrame":
        """The differences as a pandas DataFrame (pandas must be installed):
        one row for each, with the columns of Difference in its order;
        ``ulps`` is a float column, NaN where there is no count."""
        try:
            import pandas
        except ImportError as e:
            raise ImportError("floodeval: Comparison.to_frame needs pandas, which is not installed") from e
        d = self.differences
        frame = pandas.DataFrame({
            "line": pandas.array([x.line for x in d], dtype="int64"),
            "case": pandas.array([x.case for x in d], dtype="int32"),
            "row": pandas.Series([x.row for x in d], dtype=object),
            "column": pandas.Series([x.column for x in d], dtype=object),
            "old": pandas.Series([x.old for x in d], dtype=object),
            "new": pandas.Series([x.new for x in d], dtype=object),
            "ulps": pandas.array([math.nan if x.ulps is None else float(x.ulps) for x in d], dtype="float64"),
            "kind": pandas.Series([x.kind for x in d], dtype=object),
            "new_line": pandas.array([x.new_line for x in d], dtype="int64"),
        })
        return frame[list(_FIELDS)]

    def __repr__(self) -> str:
        return f"<floodeval.Comparison {self.summary!r}>"


def _report(report: Any, what: str) -> Tuple[bytes, Optional[str]]:
    """The report's bytes, and its path as given when it is a file."""
    if isinstance(report, (bytes, bytearray, memoryview)):
        return bytes(report), None
    if isinstance(report, str) and ("\n" in report or "\r" in report):
        raise TypeError(f"floodeval: a str is the path of a report; {what} holds line ends, so it looks like a "
                        "report's text: pass its bytes instead (text.encode())")
    if isinstance(report, (str, os.PathLike)):
        with open(report, "rb") as f:
            return f.read(), os.fsdecode(report)
    raise TypeError(f"floodeval: a report is a path (str or os.PathLike) or bytes, not {type(report).__name__}")


def _differences(run: int) -> List[Difference]:
    columns = ctypes.POINTER(_Column)()
    count = ctypes.c_size_t()
    rows = _table(run, _DIFFERENCES, ctypes.byref(columns), ctypes.byref(count))
    values = {}
    for k in range(count.value):
        c = columns[k]
        name = c.name.decode("ascii")
        if rows == 0:
            values[name] = []
        elif c.type == _TEXT:
            values[name] = [_text(s) for s in ctypes.cast(c.values, ctypes.POINTER(ctypes.c_char_p))[:rows]]
        elif c.type == _INT64:
            values[name] = list((ctypes.c_int64 * rows).from_address(c.values))
        elif c.type == _INT32:
            values[name] = list((ctypes.c_int32 * rows).from_address(c.values))
        elif c.type == _FLOAT64:
            values[name] = list((ctypes.c_double * rows).from_address(c.values))
    found = []
    for r in range(rows):
        kind = values["kind"][r]
        ulps = values["ulps"][r]
        found.append(Difference(
            line=values["line"][r], case=values["case"][r], row=values["row"][r], column=values["column"][r],
            old=None if kind == "only in new" else values["old"][r],
            new=None if kind == "only in old" else values["new"][r],
            ulps=None if math.isnan(ulps) else int(ulps), kind=kind, new_line=values["new_line"][r]))
    return found


def compare(old: ReportSource, new: ReportSource, *, old_name: Optional[str] = None,
            new_name: Optional[str] = None) -> Comparison:
    """Compares the report `new` with the archived report `old`, as
    ``floodeval --compare OLD NEW`` does, and returns the Comparison.

    Args:
        old, new: each the path of a report file (str or os.PathLike) or the
            report's bytes; a file is read whole. A str is always a path.
        old_name, new_name: the reports' names in the listing; by default
            the path as given, or "old" and "new" for bytes.

    Raises:
        ValueError: either is no report (a NUL byte, a line longer than
            64 MiB), with where; or a name holds a NUL character.
        TypeError, OSError: a report of the wrong type, or a file that
            cannot be read.

    Example:
        >>> c = floodeval.compare("example.report", floodeval.run("example.dat").report)
        >>> c.same, c.summary
        (True, 'example.report and new agree: 46 records compared')
    """
    old_bytes, old_path = _report(old, "old")
    new_bytes, new_path = _report(new, "new")
    old_label = old_name if old_name is not None else old_path if old_path is not None else "old"
    new_label = new_name if new_name is not None else new_path if new_path is not None else "new"
    run = _compare_reports(old_bytes, len(old_bytes), new_bytes, len(new_bytes), _label(old_label, "old_name"),
                           _label(new_label, "new_name"))
    if run is None:
        raise MemoryError("floodeval: the library ran out of memory")
    try:
        status = _status(run)
        message = _text(_message(run))
        if status == _USAGE:
            raise ValueError(f"floodeval: {message}")
        size = ctypes.c_size_t()
        at = _output(run, _STDOUT, ctypes.byref(size))
        listing = _text(ctypes.string_at(at, size.value)) if at else ""
        return Comparison(status == 0, _differences(run), listing, message, old_label, new_label)
    finally:
        _free(run)
