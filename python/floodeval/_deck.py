"""Decks built from Python values: floodeval.Deck and floodeval.CaseInput.

The values go to the library as a study (JSON of a run's inputs) and the
library punches the cards, the same writer as ``floodeval --write-deck``:
every value is punched so that a run reads it back as the same single.
"""

from __future__ import annotations

import math
import numbers
import re
from dataclasses import dataclass
from typing import TYPE_CHECKING, Iterable, Optional, Sequence, Tuple, Union

from . import _library

if TYPE_CHECKING:
    from ._results import Case
    from ._run import Run

_STUDY_NAME = b"deck"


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
    return int(v)


def _pair(p: object, what: str) -> Tuple[float, float]:
    if hasattr(p, "freq") and hasattr(p, "dmg"):
        freq, dmg = getattr(p, "freq"), getattr(p, "dmg")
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

    The values are checked for their types here (TypeError), and a number
    that no float holds (an int past 1.8e308, a Fraction that would become
    0.0) is refused here too (ValueError); whether they fit their cards is
    found when a Deck is built of them (ValueError).
    ``title`` is a str (written as UTF-8, with ``surrogateescape``, so a
    run's own titles come back as their bytes) or bytes; a point may also
    be a run's Point.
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
        for name in ("points", "years"):
            if isinstance(getattr(self, name), (str, bytes)) or not isinstance(getattr(self, name), Iterable):
                raise TypeError(f"floodeval: a case's {name} are a list, not {type(getattr(self, name)).__name__}")
        object.__setattr__(self, "points", tuple(_pair(p, f"points[{j}]") for j, p in enumerate(self.points)))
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


# The names of the cards' fields as the library's messages give them,
# for the places of a study that the library names only by their path.
_FIELDS = {f["name"].lower(): f["name"] for fields in _library.card_layouts()["cards"].values() for f in fields}
_PATH = re.compile(r"cases\[(\d+)\]\.(?:(title)|points\[(\d+)\]\.(freq|dmg)|years\[(\d+)\]|economics\.([gin]))$")


def _place(path: str) -> Optional[str]:
    """"case 2, point card 3: DMG" for "cases[1].points[2].dmg"."""
    if path == "pvopt":
        return "the option card: " + _FIELDS["pvopt"]
    m = _PATH.match(path)
    if m is None:
        return None
    case = f"case {int(m[1]) + 1}, "
    if m[2]:
        return case + "the title card:"
    if m[3]:
        return case + f"point card {int(m[3]) + 1}: {_FIELDS[m[4]]}"
    if m[5]:
        return case + f"level card {int(m[5]) + 1}: {_FIELDS['years']}"
    return case + f"the economic card: {_FIELDS[m[6]]}"


def _whole_text(v: int, path: str) -> str:
    # The study reader judges the range; an int too long for Python to
    # write as decimal digits is past it all the same.
    try:
        return str(v)
    except ValueError:
        raise ValueError(f"floodeval: {_place(path)} {_size(v)} lies outside the range of a whole number") from None


def _real_text(v: float, path: str) -> str:
    # repr gives the shortest decimal of the double, which the study
    # reader takes to its nearest single: the single the value rounds to.
    if not math.isfinite(v):
        raise ValueError(f"floodeval: {_place(path)} {v!r} is not a number a field can hold")
    return repr(v)


def _title_text(title: Union[str, bytes], path: str) -> bytes:
    if isinstance(title, str):
        try:
            title = title.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError as e:
            raise ValueError(f"floodeval: {_place(path)} the title cannot be written as UTF-8: {e}") from None
    return _string_text(title)


def _string_text(data: bytes) -> bytes:
    """The bytes as a JSON string. The study reader keeps every byte from
    32 on as it stands, so bytes that are not UTF-8 reach the card
    unchanged."""
    text = bytearray(b'"')
    for byte in data:
        if byte == 0x22 or byte == 0x5C:
            text += b"\\" + bytes((byte,))
        elif byte < 32:
            text += b"\\u%04x" % byte
        else:
            text.append(byte)
    return bytes(text + b'"')


def _study(pvopt: int, cases: Sequence[CaseInput], end: Optional[Tuple[int, str]] = None) -> bytes:
    """The cases as a study: the input part of a run's JSON export, and,
    for the cases of a run, its end (status and ending), which the library
    reads first and refuses unless the run ended normally."""
    parts = [b"{"]
    if end is not None:
        parts.append(b'"end": {"status": %d, "text": %s},\n' % (
            end[0], _string_text(end[1].encode("utf-8", "surrogateescape"))))
    parts.append(b'"pvopt": %s, "cases": [' % _whole_text(pvopt, "pvopt").encode("ascii"))
    for k, c in enumerate(cases):
        at = f"cases[{k}]"
        points = ", ".join(
            f'{{"freq": {_real_text(f, f"{at}.points[{j}].freq")}, "dmg": {_real_text(d, f"{at}.points[{j}].dmg")}}}'
            for j, (f, d) in enumerate(c.points))
        parts.append(b'%s\n{"title": %s, "points": [%s], "years": [%s]' % (
            b"," if k else b"", _title_text(c.title, at + ".title"), points.encode("ascii"),
            ", ".join(_whole_text(y, f"{at}.years[{j}]") for j, y in enumerate(c.years)).encode("ascii")))
        if c.has_economics:
            missing = [name for name in ("g", "i", "n") if getattr(c, name) is None]
            if missing:
                raise ValueError(f"floodeval: case {k + 1}, the economic card: G, I and N are given together; "
                                 f"{' and '.join(m.upper() for m in missing)} missing")
            parts.append(b', "economics": {"g": %s, "i": %s, "n": %s}' % (
                _real_text(c.g, at + ".economics.g").encode("ascii"),
                _real_text(c.i, at + ".economics.i").encode("ascii"),
                _whole_text(c.n, at + ".economics.n").encode("ascii")))
        parts.append(b"}")
    parts.append(b"]}\n")
    return b"".join(parts)


def _fault(stderr: bytes) -> str:
    """The library's reason, "deck:LINE: PATH: message", as "case 2, point
    card 3: DMG ..."."""
    text = stderr.decode("utf-8", "surrogateescape").rstrip("\n")
    _, _, text = text.partition(":")  # the study's name
    _, _, text = text.partition(": ")  # its line
    path, _, message = text.partition(": ")
    if message.startswith("case ") or message.startswith("the option card") or path == "end":
        return message  # the writer names the case, the card and the field itself; the run's end is whole
    place = _place(path)
    if place is None:
        raise RuntimeError(f"floodeval: the library did not take the deck's values: {text}")
    return f"{place} {message}"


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
        self._punch(None)

    def _punch(self, end: Optional[Tuple[int, str]]) -> None:
        status, deck, reason = _library.write_deck(_study(self._pvopt, self._cases, end), _STUDY_NAME)
        if status != 0:
            raise ValueError("floodeval: " + _fault(reason or b""))
        self._bytes: bytes = deck or b""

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
        deck = cls.__new__(cls)
        deck._cases = tuple(CaseInput.from_case(c) for c in run.cases)
        deck._pvopt = run.pvopt or 0
        deck._punch((run.status, run.ending))
        return deck

    def __bytes__(self) -> bytes:
        return self._bytes

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Deck) and self._bytes == other._bytes

    def __hash__(self) -> int:
        return hash(self._bytes)

    def __repr__(self) -> str:
        return f"<floodeval.Deck pvopt={self.pvopt} cases={len(self.cases)} bytes={len(self._bytes)}>"
