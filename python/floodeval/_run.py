"""Runs and checks of decks: floodeval.run and floodeval.check."""

from __future__ import annotations

import os
from array import array
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Dict, List, Optional, SupportsBytes, Union

from . import _library
from ._results import Case, cases_from_tables

if TYPE_CHECKING:
    import pandas

# A deck: a path to its file, its bytes, or an object that gives its bytes
# through bytes(), as a deck built in Python does.
DeckSource = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview, SupportsBytes]


def _deck_bytes(deck: DeckSource) -> bytes:
    if isinstance(deck, (bytes, bytearray, memoryview)):
        return bytes(deck)
    if isinstance(deck, str) and ("\n" in deck or "\r" in deck):
        raise TypeError(
            "floodeval: a str is the path of a deck file; this one holds line ends, so it looks like "
            "a deck's text: pass its bytes instead (text.encode())"
        )
    if isinstance(deck, (str, os.PathLike)):
        with open(deck, "rb") as f:
            return f.read()
    if hasattr(type(deck), "__bytes__"):
        return bytes(deck)
    raise TypeError(
        f"floodeval: a deck is a path (str or os.PathLike) or bytes, not {type(deck).__name__}"
    )


# What each level costs: a path to its CSV or JSON file, or the table's
# text (a str holding a line end, or beginning with "[") or bytes.
CostsSource = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview]


def _is_text(costs: Any) -> bool:
    return isinstance(costs, str) and ("\n" in costs or "\r" in costs or costs.lstrip().startswith("["))


def _costs_of(costs: Optional[CostsSource], costs_name: Optional[str]) -> Optional[_library.Costs]:
    """The costs' bytes and name as the library takes them: a file read
    whole and named by its path as given, as ``--costs PATH`` names it; a
    text or bytes named `costs_name` ("costs.csv" by default: a JSON text
    is told by its "[")."""
    if costs is None:
        if costs_name is not None:
            raise TypeError("floodeval: costs_name names the costs, and no costs are given")
        return None
    if isinstance(costs, (bytes, bytearray, memoryview)):
        data = bytes(costs)
    elif _is_text(costs):
        data = costs.encode("utf-8", "surrogateescape")
    elif isinstance(costs, (str, os.PathLike)):
        with open(costs, "rb") as f:
            data = f.read()
        if costs_name is None:
            costs_name = os.fsdecode(costs)
    else:
        raise TypeError(f"floodeval: the costs are a path (str or os.PathLike), a text or bytes, "
                        f"not {type(costs).__name__}")
    return data, _label("costs.csv" if costs_name is None else costs_name, "costs_name")


_labels: Dict[str, bytes] = {}


def _label(name: Any, what: str) -> bytes:
    if type(name) is str:
        label = _labels.get(name)
        if label is not None:
            return label
    if isinstance(name, os.PathLike):
        name = os.fspath(name)
    if isinstance(name, bytes):
        label = name
    elif isinstance(name, str):
        label = name.encode("utf-8", "surrogateescape")
    else:
        raise TypeError(f"floodeval: {what} is a str, not {type(name).__name__}")
    if b"\0" in label:
        raise ValueError(f"floodeval: {what} holds a NUL character: {name!r}")
    if type(name) is str and len(_labels) < 256:
        _labels[name] = label
    return label


def _text(b: bytes) -> str:
    return b.decode("utf-8", "surrogateescape")


def _names_of(deck: DeckSource, deck_name: Any, report_name: Any) -> tuple:
    """The deck's and the report's names in messages. A deck read from a
    file is named by its path as given, as the command line names it, and
    its report, as --batch names each deck's, by the deck's stem with
    ".report", here beside the deck; a deck given as bytes is "deck.dat"
    with "report.txt"."""
    if isinstance(deck, (str, os.PathLike)):
        path = os.fsdecode(deck)
        if deck_name is None:
            deck_name = path
        if report_name is None:
            folder, name = os.path.split(path)
            dot = name.rfind(".")
            report_name = os.path.join(folder, (name[:dot] if dot > 0 else name) + ".report")
    return ("deck.dat" if deck_name is None else deck_name,
            "report.txt" if report_name is None else report_name)


# What a Run keeps of its run's outputs, in the order of Run's arguments
# after the names and the deck.
_KEPT = (_library.REPORT, _library.STDOUT, _library.STDERR, _library.ENDING, _library.TITLES)


def _path_bytes(path: Any) -> bytes:
    """A file's path as the library takes it."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"floodeval: a workbook's path is a str or a path, not {type(path).__name__}")
    named = os.fsencode(path)
    if b"\0" in named:
        raise ValueError("floodeval: a workbook's path holds a NUL character")
    return named


class Run:
    """The result of a run of a deck, as the program would have given it.

    A Run holds its outputs as bytes and its tables (every value the run
    stored, a buffer of 4-byte values per column), copied out of the
    library when the run ends, and nothing of the library itself:
    copy.copy, copy.deepcopy and pickle give a Run with the same outputs
    and tables, in this process or in another (so runs can be handed
    between processes, as ``multiprocessing.Pool.map(floodeval.run,
    paths)`` does). The cases are built from the tables when first wanted;
    the JSON and HTML exports are made when first wanted, by running the
    deck again with that export (a run is a function of its deck, so it
    gives the same results), and a copy makes them again for itself.

    Attributes:
        status: the exit status: 0 after the END card, 1 for an error of the
            record layer, the input or the power operation, 128 + nn for a
            floating-point error M61nn, -1 when an internal check of the
            library failed.
        deck_name, report_name: the names the run's messages give them.
        report: the bytes the report file holds afterwards (empty when the
            run wrote no record, and so made no file).
        stdout: what the run writes to standard output (the stop message).
        stderr: what it writes to standard error (the error reports).
        ending: the stop message or the error report, lines joined by "\\n".
        json: the text of the run's JSON export.
        pvopt: the option card's value, None when it was not read.
        cases: the cases, each as far as the run got with it.
    """

    __slots__ = ("status", "deck_name", "report_name", "_deck", "_report", "_stdout", "_stderr", "_ending",
                 "_titles", "_pvopt", "_tables", "_costs", "_cases", "_json", "_html")

    def __init__(self, status: int, deck_name: Any, report_name: Any, deck: bytes, report: bytes,
                 stdout: bytes, stderr: bytes, ending: bytes, titles: bytes, pvopt: Optional[int],
                 tables: Dict[int, _library.Table], costs: Optional[_library.Costs] = None) -> None:
        self.status: int = status
        self.deck_name = deck_name
        self.report_name = report_name
        self._deck = deck
        self._report = report
        self._stdout = stdout
        self._stderr = stderr
        self._ending = ending
        self._titles = titles
        self._pvopt = pvopt
        self._tables = tables
        self._costs = costs
        self._cases: Optional[List[Case]] = None
        self._json: Optional[str] = None
        self._html: Optional[str] = None

    @classmethod
    def _of(cls, taken: _library.Taken, deck: bytes, deck_name: Any, report_name: Any,
            costs: Optional[_library.Costs] = None) -> "Run":
        """The Run of what a run of the library gave (run_deck with _KEPT
        and the run's tables), priced with `costs`."""
        return cls(taken.status, deck_name, report_name, deck, *(b"" if o is None else o for o in taken.outputs),
                   taken.pvopt, taken.tables, costs)

    def __reduce__(self) -> tuple:
        # The outputs and the tables alone, which are plain bytes: what is
        # made of them is made again on first use.
        return (Run, (self.status, self.deck_name, self.report_name, self._deck, self._report, self._stdout,
                      self._stderr, self._ending, self._titles, self._pvopt, self._tables, self._costs))

    @property
    def report(self) -> bytes:
        """The bytes the report file holds afterwards; empty when the run
        wrote no record (the program makes no file then)."""
        return self._report

    @property
    def stdout(self) -> str:
        """What the run writes to standard output: the stop message."""
        return _text(self._stdout)

    @property
    def stderr(self) -> str:
        """What the run writes to standard error: the error reports."""
        return _text(self._stderr)

    @property
    def ending(self) -> str:
        """The stop message or the error report, its lines joined by "\\n"."""
        return _text(self._ending)

    def _again(self, export: int) -> str:
        # The deck run once more for an export: the same results, by the
        # same names.
        taken = _library.run_deck(self._deck, _label(self.deck_name, "deck_name"),
                                  _label(self.report_name, "report_name"), export, (export,), costs=self._costs)
        return _text(taken.outputs[0] or b"")

    @property
    def json(self) -> str:
        """The text of the run's JSON export.

        Made on first use, by running the deck again with that export; a
        run that only looks at its values or its frames never makes it."""
        if self._json is None:
            self._json = self._again(_library.JSON)
        return self._json

    @property
    def pvopt(self) -> Optional[int]:
        """The present-value option of the first card; None when the run
        ended before it was read."""
        return self._pvopt

    @property
    def cases(self) -> List[Case]:
        """The deck's cases, in order, each as far as the run got with it;
        built from the run's tables on first use."""
        if self._cases is None:
            self._cases = cases_from_tables(self._tables, self._titles, self._pvopt)
        return self._cases

    @property
    def ok(self) -> bool:
        """True when the run ended normally, at the END card."""
        return self.status == 0

    @property
    def html(self) -> str:
        """The run's HTML export: its summary and charts, as one page.

        Made on first use, by running the deck again with that export: a
        run is a function of its deck, so it gives the same results."""
        if self._html is None:
            self._html = self._again(_library.HTML)
        return self._html

    def _repr_html_(self) -> str:
        return self.html

    def to_frames(self) -> "Dict[str, pandas.DataFrame]":
        """The run's tables as pandas DataFrames (pandas and numpy must be
        installed): every value the run stored, a row for every case,
        point, level, residual, economic card and year it reached.

        Returns a dict of six frames; each has a ``case`` column (from 1)
        and the names of the JSON export:
            "cases": case, title, sumbefore, and npt and nlev, the points
                and levels read;
            "points": case, point, freq, dmg, avgdmg, disfreq, before;
            "levels": case, level, years, sumresid, redpv, redtv, and for a
                run priced with costs annual_cost, net_benefit and bcr
                (float64, NaN for a level the costs do not price);
            "residuals": case, point, level, resid (RESID of each point and
                level, point by point);
            "economics": case, g, i, n, crf, sumratio, alpha (a row for each
                economic card read), and for a priced run best: the return
                period of the level of greatest net benefit (pandas' Int32,
                <NA> where no net benefit is above 0);
            "years": case, n, grow, disc, ratio.
        Reals are float32, the singles the run stored, bit for bit; numbers
        (case, point, level, years, n, npt, nlev) are int32, in an empty
        frame too, so the frames of runs cut short stack with full ones.
        A real the run did not store is NaN. Each column is read by
        numpy.frombuffer from the Run's buffers and copied once, by pandas,
        into the frame, which may be changed without changing the Run.

        The wide form of the residuals, a column per level:
            ``f["residuals"].pivot(index=["case", "point"], columns="level", values="resid")``
        """
        from ._frames import frames

        return frames(self._tables, self._titles)

    def to_excel(self, path: Union[str, "os.PathLike[str]"]) -> None:
        """Writes the run's Excel workbook to the file `path`: the same bytes
        ``floodeval --xlsx PATH`` writes for the deck by the same names (and,
        for a run priced with costs, ``floodeval --costs COSTS --xlsx PATH``).

        The deck is run again, with its tables, and the library makes the
        workbook from them. The file is written whole: made beside `path`
        until it is complete, so a failure leaves the old file as it was.

        Raises:
            OSError: the file cannot be written.
            TypeError, ValueError: a path of the wrong type, or with a NUL character.
        """
        _library.write_workbook([(self._deck, _label(self.deck_name, "deck_name"),
                                  _label(self.report_name, "report_name"), self._costs)], _path_bytes(path),
                                batch=False)

    def raise_for_status(self) -> "Run":
        """Raises RunError unless the run ended normally; returns the run."""
        if self.status != 0:
            raise RunError(self)
        return self

    def __repr__(self) -> str:
        end = self.ending.split("\n", 1)[0]
        return f"<floodeval.Run status={self.status} {end!r}>"


class RunError(Exception):
    """A run that did not end normally, raised by ``run(..., check=True)``.

    ``run`` is the Run, with its status, report and error report."""

    def __init__(self, run: Run) -> None:
        super().__init__(f"{run.deck_name}: status {run.status}: {run.ending}")
        self.run = run

    def __reduce__(self) -> tuple:
        # Made again from its Run, so that it crosses to another process
        # (as a failed run of a pool's worker does) with the Run whole.
        return (type(self), (self.run,), self.__dict__)

    @property
    def status(self) -> int:
        return self.run.status


def run(deck: DeckSource, *, deck_name: Optional[str] = None, report_name: Optional[str] = None,
        check: bool = False, costs: Optional[CostsSource] = None, costs_name: Optional[str] = None) -> Run:
    """Runs a deck as the program does, in memory, and returns the Run.

    Args:
        deck: the path of a deck file (str or os.PathLike), the deck's bytes,
            or an object whose bytes() is a deck. A str is always a path:
            a deck's text must be given as bytes.
        deck_name: the deck's name in the run's messages and exports; by
            default the path as given, as ``floodeval PATH REPORT`` names it
            (for bytes: "deck.dat").
        report_name: the report's name in the run's messages; by default
            the deck's stem with ".report", beside the deck, as --batch names
            each deck's report (for bytes: "report.txt"). No file is read or
            written under either name.
        check: raise RunError when the run does not end normally, at the
            END card. Without it such a run is returned like any other,
            with its status and its error report.
        costs: what each protection level costs, as ``floodeval --costs``
            takes it: the path of a CSV file with the header
            case,years,first_cost,annual_om or of a JSON file (a list of
            objects with those members), or the table's text or bytes. The
            run's JSON, HTML, frames, cases and workbook then give each
            priced level's annual_cost, net_benefit and bcr, and each
            case's best level; the report is the same as without.
        costs_name: the costs' name in messages (and ".json" tells JSON);
            by default the path as given, or "costs.csv" for a text.

    Raises:
        TypeError: the deck or a name is of the wrong type, or a str holds
            a deck's text.
        OSError: the deck file cannot be read (FileNotFoundError,
            IsADirectoryError, PermissionError ...).
        ValueError: a name holds a NUL character; the costs cannot be read
            or do not fit the deck (the library's message,
            "NAME:LINE: ..."), and nothing is run.
        RunError: with check=True, a run that ended on an error.

    Example:
        >>> r = floodeval.run("example.dat")
        >>> r.status, r.cases[0].redpv
        (0, [0.49999988079071045, 1.3149998188018799, 1.5550498962402344])
    """
    data = _deck_bytes(deck)
    deck_name, report_name = _names_of(deck, deck_name, report_name)
    priced = _costs_of(costs, costs_name)
    taken = _library.run_deck(data, _label(deck_name, "deck_name"), _label(report_name, "report_name"),
                              _library.TITLES | _library.TABLES, _KEPT, _library.RUN_TABLES, costs=priced)
    if priced is not None and taken.status == _library.USAGE:
        raise ValueError(f"floodeval: {_text(taken.message)}")
    result = Run._of(taken, data, deck_name, report_name, priced)
    if check:
        result.raise_for_status()
    return result


@dataclass(frozen=True)
class Finding:
    """One finding of the deck check: where it is (line and column from 1),
    its severity ("error" for what would end a run, "warning" for what a run
    reads but most likely not as meant, "note" for what needs no change)
    and its message."""

    line: int
    column: int
    severity: str
    message: str

    def __str__(self) -> str:
        return f"{self.line}:{self.column}: {self.severity}: {self.message}"


def check(deck: DeckSource, *, deck_name: Optional[str] = None) -> List[Finding]:
    """Checks a deck as ``floodeval --check`` does, without running it.

    Takes the deck as run() does, and names it as run() does (a path as
    given; bytes as "deck.dat"). Returns the findings in the deck's order;
    an empty list when nothing was found.
    """
    data = _deck_bytes(deck)
    deck_name, _ = _names_of(deck, deck_name, None)
    taken = _library.check_deck(data, _label(deck_name, "deck_name"))
    if taken.status == _library.INTERNAL_ERROR:
        raise RuntimeError(f"floodeval: an internal check of the library failed while checking {deck_name}: "
                           f"{_text(taken.message)}")
    found = taken.tables[_library.FINDINGS]
    lines, columns, severities, messages = found.values
    return [Finding(line, column, _text(severity), _text(message))
            for line, column, severity, message in zip(array("i", lines), array("i", columns), severities, messages)]
