"""Decks built from Python values: floodeval.Deck and floodeval.CaseInput.

The values go to the library as they are, as arrays of doubles and whole
numbers (floodeval_write_study), and the library punches the cards, the
same writer as ``floodeval --write-deck``: every value is punched so that
a run reads it back as the same single.
"""

from __future__ import annotations

import math
import numbers
from dataclasses import dataclass
from typing import TYPE_CHECKING, Iterable, Optional, Sequence, Tuple, Union

from . import _library

if TYPE_CHECKING:
    from ._results import Case
    from ._run import Run

# A whole number goes to the library in 64 bits.
_WHOLE_RANGE = range(-2 ** 63, 2 ** 63)


def _size(v: numbers.Real) -> str:
    """A number too large or too small for a float, shown short: an int
    of 400 digits as "about 10**400" (its repr may not even be allowed)."""
    if isinstance(v, numbers.Rational) and v != 0:
        power = round(math.log10(abs(int(v.numerator))) - math.log10(int(v.denominator)))
        return f"about {'-' if v < 0 else ''}10**{power}"
    return repr(v)


def _real(v: object, what: str) -> float:
    if isinstance(v, bool) or not isinstance(v, numbers.Real):
        raise TypeError(f"floodeval: {what} is a real number (float or int), not {type(v).__name__}")
    try:
        x = float(v)
    except OverflowError:
        x = math.inf
    # A number that no float holds (an int of 400 digits, a Fraction below
    # the least float) must not become inf or 0 on the way to its card.
    if (math.isinf(x) and x != v) or (x == 0 and v != 0):
        raise ValueError(f"floodeval: {what} {_size(v)} lies outside the range of a float")
    return x


def _whole(v: object, what: str) -> int:
    if isinstance(v, bool) or not isinstance(v, numbers.Integral):
        raise TypeError(f"floodeval: {what} is a whole number (int), not {type(v).__name__}")
    x = int(v)
    # Past 64 bits no card's field could hold it either; the library
    # judges the rest.
    if x not in _WHOLE_RANGE:
        raise ValueError(f"floodeval: {what} {_size(x)} lies outside the range of a whole number")
    return x


def _rows(values: object, what: str) -> Sequence:
    """An array's rows as Python values (numpy's and pandas' arrays, a
    DataFrame): of shape (k, 2) for the points, else refused."""
    import numpy

    shape = tuple(getattr(values, "shape"))
    if len(shape) != 2 or shape[1] != 2:
        raise ValueError(f"floodeval: a case's {what} are (freq, dmg) pairs: an array of them has the shape (k, 2), "
                         f"not {shape}")
    return numpy.asarray(values).tolist()


def _pair(p: object, what: str) -> Tuple[float, float]:
    if hasattr(p, "freq") and hasattr(p, "dmg"):
        freq, dmg = getattr(p, "freq"), getattr(p, "dmg")
    elif hasattr(p, "shape") and hasattr(p, "tolist") and tuple(p.shape) == (2,):
        freq, dmg = p.tolist()  # a row of an array
    elif isinstance(p, (str, bytes)) or not isinstance(p, Sequence) or len(p) != 2:
        raise TypeError(f"floodeval: {what} is a (freq, dmg) pair, not {type(p).__name__} {p!r}")
    else:
        freq, dmg = p
    return _real(freq, what + " freq"), _real(dmg, what + " dmg")


@dataclass(frozen=True)
class CaseInput:
    """One case of a deck to build: its title, its damage-frequency curve
    as (freq, dmg) pairs (the exceedance frequency in percent per year and
    the damage in units of 10**6), the return periods of its protection
    levels in years, and the economic values G, I and N, which every case
    has when the deck's pvopt is not 0 and none has otherwise.

    ``points`` is any sequence of (freq, dmg) pairs, or an array of shape
    (k, 2): a numpy array, a DataFrame's ``.values``; a point may also be
    a run's Point. The values are checked for their types here
    (TypeError), and a number that no float holds (an int past 1.8e308, a
    Fraction that would become 0.0), a whole number past 64 bits and an
    array of another shape are refused here too (ValueError); whether they
    fit their cards is found when a Deck is built of them (ValueError).
    ``title`` is a str (written as UTF-8, with ``surrogateescape``, so a
    run's own titles come back as their bytes) or bytes.

    Example:
        >>> import numpy
        >>> floodeval.CaseInput("RIVER", points=numpy.array([[50, 0], [10, 4.0]]), years=[10]).points
        ((50.0, 0.0), (10.0, 4.0))
    """

    title: Union[str, bytes]
    points: Sequence[Tuple[float, float]] = ()
    years: Sequence[int] = ()
    g: Optional[float] = None
    i: Optional[float] = None
    n: Optional[int] = None

    def __post_init__(self) -> None:
        if not isinstance(self.title, (str, bytes)):
            raise TypeError(f"floodeval: a case's title is a str, not {type(self.title).__name__}")
        points = self.points
        if hasattr(points, "shape"):
            points = _rows(points, "points")
        for name, values in (("points", points), ("years", self.years)):
            if isinstance(values, (str, bytes)) or not isinstance(values, Iterable):
                raise TypeError(f"floodeval: a case's {name} are a list, not {type(values).__name__}")
        object.__setattr__(self, "points", tuple(_pair(p, f"points[{j}]") for j, p in enumerate(points)))
        object.__setattr__(self, "years", tuple(_whole(y, f"years[{k}]") for k, y in enumerate(self.years)))
        for name in ("g", "i"):
            if getattr(self, name) is not None:
                object.__setattr__(self, name, _real(getattr(self, name), name))
        if self.n is not None:
            object.__setattr__(self, "n", _whole(self.n, "n"))

    @property
    def has_economics(self) -> bool:
        return self.g is not None or self.i is not None or self.n is not None

    @classmethod
    def from_case(cls, case: "Case") -> "CaseInput":
        """The inputs of a case of a run: its title, points, years and,
        with the economic section, G, I and N."""
        e = case.economics
        return cls(case.title, [(p.freq, p.dmg) for p in case.points], list(case.years),
                   *((e.g, e.i, e.n) if e is not None else ()))


def _title_bytes(title: Union[str, bytes], number: int) -> bytes:
    if isinstance(title, bytes):
        return title
    try:
        return title.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError as e:
        raise ValueError(f"floodeval: case {number}, the title card: the title cannot be written as UTF-8: {e}") from None


def _punched(pvopt: int, cases: Sequence[CaseInput]) -> bytes:
    """The deck of the cases, punched by the library; a ValueError naming
    the case, the card and the field for what cannot be punched."""
    titles, npt, nlev, freq, dmg, years, g, i, n = [], [], [], [], [], [], [], [], []
    economics = bytearray(len(cases))
    for k, c in enumerate(cases):
        titles.append(_title_bytes(c.title, k + 1))
        npt.append(len(c.points))
        for f, d in c.points:
            freq.append(f)
            dmg.append(d)
        nlev.append(len(c.years))
        years.extend(c.years)
        if c.has_economics:
            missing = [name for name in ("g", "i", "n") if getattr(c, name) is None]
            if missing:
                raise ValueError(f"floodeval: case {k + 1}, the economic card: G, I and N are given together; "
                                 f"{' and '.join(m.upper() for m in missing)} missing")
            economics[k] = 1
        g.append(c.g if c.g is not None else 0.0)
        i.append(c.i if c.i is not None else 0.0)
        n.append(c.n if c.n is not None else 0)
    status, deck, reason = _library.write_study(pvopt, titles, npt, freq, dmg, nlev, years, bytes(economics), g, i, n)
    if status != 0:
        raise ValueError("floodeval: " + reason)
    return deck or b""


class Deck:
    """A deck built from Python values, punched into its fixed-column cards.

    ``bytes(deck)`` is the deck file's bytes: the option card (pvopt), per
    case the title card, the count card, a card per point and per level,
    the economic card when pvopt is not 0, and the END card. Every value
    is punched so that a run reads it back as the same single. A Deck runs
    as its bytes do: ``floodeval.run(deck)``.

    Raises:
        TypeError: a case is not a CaseInput, or pvopt is not an int.
        ValueError: a value cannot be punched in its field (the message
            names the case, the card and the field): a title that begins
            with "END ", holds a line end, a tab or another control
            character, or has more than 80 columns, more
            than 15 points, 5 levels or 80 years, a number that reads back
            as another single in every text its field can hold (inf and
            nan among them), a whole number its field cannot hold, G, I and N
            on a case while pvopt is 0 or missing while it is not.

    Example:
        >>> deck = floodeval.Deck([floodeval.CaseInput(
        ...     "RIVER", points=[(50, 0), (10, 4.0), (1, 22.0)], years=[10, 100])])
        >>> bytes(deck).decode()
        '    0\\nRIVER\\n    3    2\\n       50.        0.\\n       10.        4.\\n        1.       22.\\n   10\\n  100\\nEND\\n'
    """

    __slots__ = ("_cases", "_pvopt", "_bytes")

    def __init__(self, cases: Iterable[CaseInput], pvopt: int = 0) -> None:
        if isinstance(cases, (str, bytes)) or not isinstance(cases, Iterable):
            raise TypeError(f"floodeval: a deck's cases are a list of CaseInput, not {type(cases).__name__}")
        self._cases: Tuple[CaseInput, ...] = tuple(cases)
        for c in self._cases:
            if not isinstance(c, CaseInput):
                raise TypeError(f"floodeval: a deck's case is a CaseInput, not {type(c).__name__}")
        self._pvopt: int = _whole(pvopt, "pvopt")
        self._bytes: bytes = _punched(self._pvopt, self._cases)

    # Read-only, as the bytes punched from them are.
    @property
    def cases(self) -> Tuple[CaseInput, ...]:
        """The cases, in the deck's order."""
        return self._cases

    @property
    def pvopt(self) -> int:
        """The option card's value: not 0 asks for the economic section."""
        return self._pvopt

    @classmethod
    def from_run(cls, run: "Run") -> "Deck":
        """The deck of a run's inputs, rebuilt from its cases: it gives the
        same report, byte for byte. The run must have ended normally: a
        ValueError names how it ended otherwise."""
        if run.status != 0:
            # Its cases stop where the run did: no deck of them gives its
            # report. The library refuses the run's own JSON, in its words.
            status, reason = _library.write_deck(run.json.encode("utf-8", "surrogateescape"), b"run.json")
            if status != 0:
                raise ValueError("floodeval: " + reason[reason.find(" end: ") + 6:])
        return cls([CaseInput.from_case(c) for c in run.cases], run.pvopt or 0)

    def __bytes__(self) -> bytes:
        return self._bytes

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Deck) and self._bytes == other._bytes

    def __hash__(self) -> int:
        return hash(self._bytes)

    def __repr__(self) -> str:
        return f"<floodeval.Deck pvopt={self.pvopt} cases={len(self.cases)} bytes={len(self._bytes)}>"
