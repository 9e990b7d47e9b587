"""Runs and checks of decks: floodeval.run and floodeval.check."""

from __future__ import annotations

import os
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, Dict, List, Optional, SupportsBytes, Union

from . import _library
from ._results import Case, parse_export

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


# What a Run keeps of its run, in the order of Run's arguments after the
# names and the deck.
_KEPT = (_library.REPORT, _library.STDOUT, _library.STDERR, _library.ENDING, _library.JSON, _library.TITLES)


class Run:
    """The result of a run of a deck, as the program would have given it.

    A Run holds its outputs as bytes, copied out of the library when the
    run ends, and nothing of the library itself: copy.copy, copy.deepcopy
    and pickle give a Run with the same outputs, in this process or in
    another (so runs can be handed between processes, as
    ``multiprocessing.Pool.map(floodeval.run, paths)`` does). The cases
    are read from the JSON export when first wanted, the HTML export is
    made when first wanted, and a copy makes both again for itself.

    Attributes:
        status: the exit status: 0 after the END card, 1 for an error of the
            record layer, the input or the power operation, 128 + nn for a
            floating-point error M61nn, -1 when an internal check of the
            library failed.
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
                 "_json", "_titles", "_parsed", "_html")

    def __init__(self, status: int, deck_name: Any, report_name: Any, deck: bytes, report: bytes,
                 stdout: bytes, stderr: bytes, ending: bytes, json: bytes, titles: bytes) -> None:
        self.status: int = status
        self.deck_name = deck_name
        self.report_name = report_name
        self._deck = deck
        self._report = report
        self._stdout = stdout
        self._stderr = stderr
        self._ending = ending
        self._json = json
        self._titles = titles
        self._parsed: Optional[tuple] = None
        self._html: Optional[str] = None

    def __reduce__(self) -> tuple:
        # The outputs alone, which are plain bytes: what is made of them is
        # made again on first use.
        return (Run, (self.status, self.deck_name, self.report_name, self._deck, self._report, self._stdout,
                      self._stderr, self._ending, self._json, self._titles))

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

    @property
    def json(self) -> str:
        """The text of the run's JSON export."""
        return _text(self._json)

    def _results(self) -> tuple:
        # The export is read on first use, so that a loop of runs that looks
        # only at the reports pays nothing for it.
        if self._parsed is None:
            self._parsed = parse_export(self._json or b"{}", self._titles)
        return self._parsed

    @property
    def pvopt(self) -> Optional[int]:
        """The present-value option of the first card; None when the run
        ended before it was read."""
        return self._results()[0]

    @property
    def cases(self) -> List[Case]:
        """The deck's cases, in order, each as far as the run got with it."""
        return self._results()[1]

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
            _, (html,) = _library.run_deck(self._deck, _label(self.deck_name, "deck_name"),
                                           _label(self.report_name, "report_name"), _library.HTML, (_library.HTML,))
            self._html = _text(html or b"")
        return self._html

    def _repr_html_(self) -> str:
        return self.html

    def to_frames(self) -> "Dict[str, pandas.DataFrame]":
        """The results as pandas DataFrames (pandas must be installed).

        Returns a dict of four frames:
            "cases": one row per case (``case`` numbers them from 1);
            "points": one row per case and point, with ``resid_1`` ... one
                column per protection level;
            "levels": one row per case and protection level: ``years``,
                ``sumresid``, ``redpv`` and ``redtv``;
            "years": one row per case and year of the economic section.
        Values that the run did not store are NaN.
        """
        from ._frames import frames

        return frames(self.cases)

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


def run(deck: DeckSource, *, deck_name: str = "deck.dat", report_name: str = "report.txt",
        check: bool = False) -> Run:
    """Runs a deck as the program does, in memory, and returns the Run.

    Args:
        deck: the path of a deck file (str or os.PathLike), the deck's bytes,
            or an object whose bytes() is a deck. A str is always a path:
            a deck's text must be given as bytes.
        deck_name: the deck's name in the run's messages and exports.
        report_name: the report's name in the run's messages. No file is
            read or written under either name.
        check: raise RunError when the run does not end normally, at the
            END card. Without it such a run is returned like any other,
            with its status and its error report.

    Raises:
        TypeError: the deck or a name is of the wrong type, or a str holds
            a deck's text.
        OSError: the deck file cannot be read (FileNotFoundError,
            IsADirectoryError, PermissionError ...).
        ValueError: a name holds a NUL character.
        RunError: with check=True, a run that ended on an error.

    Example:
        >>> r = floodeval.run("example.dat")
        >>> r.status, r.cases[0].redpv
        (0, [0.49999988079071045, 1.3149998188018799, 1.5550498962402344])
    """
    data = _deck_bytes(deck)
    status, outputs = _library.run_deck(data, _label(deck_name, "deck_name"), _label(report_name, "report_name"),
                                        _library.JSON | _library.TITLES, _KEPT)
    result = Run(status, deck_name, report_name, data, *(b"" if o is None else o for o in outputs))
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


def check(deck: DeckSource, *, deck_name: str = "deck.dat") -> List[Finding]:
    """Checks a deck as ``floodeval --check`` does, without running it.

    Takes the deck as run() does. Returns the findings in the deck's order;
    an empty list when nothing was found.
    """
    data = _deck_bytes(deck)
    label = _label(deck_name, "deck_name")
    status, found = _library.check_deck(data, label)
    if status == _library.INTERNAL_ERROR:
        raise RuntimeError(f"floodeval: an internal check of the library failed while checking {deck_name}")
    prefix = label + b":"
    findings = []
    for line in (found or b"").splitlines():
        if not line.startswith(prefix):
            raise RuntimeError(f"floodeval: a finding that names another deck: {_text(line)!r}")
        where_line, where_column, severity, message = line[len(prefix):].split(b":", 3)
        findings.append(Finding(int(where_line), int(where_column), _text(severity.strip()),
                                _text(message[1:] if message.startswith(b" ") else message)))
    return findings
