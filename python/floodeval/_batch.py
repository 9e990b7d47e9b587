"""Many decks run at once: floodeval.batch."""

from __future__ import annotations

import os
from concurrent.futures import ThreadPoolExecutor
from typing import TYPE_CHECKING, Any, Dict, Iterable, List, Mapping, Optional, Tuple, Union

from . import _library
from ._run import Run, _label, _path_bytes, run

if TYPE_CHECKING:
    import pandas


class Batch:
    """The runs of a batch of decks, in the order the decks were given.

    Attributes:
        runs: each deck's Run, as floodeval.run gives it.
        decks: each deck's name, as its Run's messages give it.
    """

    __slots__ = ("runs", "decks")

    def __init__(self, runs: List[Run], decks: List[str]) -> None:
        self.runs = runs
        self.decks = decks

    def __reduce__(self) -> tuple:
        return (Batch, (self.runs, self.decks))

    def __len__(self) -> int:
        return len(self.runs)

    @property
    def ok(self) -> bool:
        """True when every deck's run ended normally, at its END card."""
        return all(r.ok for r in self.runs)

    def to_frames(self) -> "Dict[str, pandas.DataFrame]":
        """The frames of every run in one (pandas must be installed).

        The dict and its frames are those of Run.to_frames(), each frame
        with the deck's name as its first column, ``deck``, and the rows of
        the decks one after another in their order. A batch of no decks
        gives the frames without rows."""
        import pandas

        runs, names = self.runs, self.decks
        if not runs:
            # The frames' columns and types, from a run that has no case.
            runs, names = [run(b"")], [""]
        per_run = [r.to_frames() for r in runs]
        out = {}
        for key in per_run[0]:
            parts = []
            for name, frames in zip(names, per_run):
                part = frames[key].copy(deep=False)
                part.insert(0, "deck", pandas.Series([name] * len(part), dtype=object, index=part.index))
                parts.append(part)
            # A frame without rows adds none, and leaves the others' types
            # alone.
            out[key] = pandas.concat([p for p in parts if len(p)] or parts[:1], ignore_index=True)
        return out

    def to_excel(self, path: Union[str, "os.PathLike[str]"]) -> None:
        """Writes the batch's Excel workbook to the file `path`: the same
        bytes as the summary.xlsx of ``floodeval --batch OUTDIR --xlsx`` for
        the same decks by the same names, a ``deck`` column first in every
        sheet and a Runs sheet of each deck's status and ending.

        Each deck is run again, with its tables, and the library makes the
        workbook from them; the file is written whole, as Run.to_excel
        writes it.

        Raises:
            OSError: the file cannot be written.
            TypeError, ValueError: a path of the wrong type, or with a NUL character.
        """
        _library.write_workbook([(r._deck, _label(name, "deck name"), _label(r.report_name, "report_name"), r._costs)
                                 for r, name in zip(self.runs, self.decks)], _path_bytes(path), batch=True)

    def __repr__(self) -> str:
        failed = sum(1 for r in self.runs if not r.ok)
        return f"<floodeval.Batch {len(self.runs)} decks, {failed} failed>"


def _named(decks: Any) -> List[Tuple[Any, Optional[str]]]:
    """Each deck with its name: a mapping's key, a path's file name, or
    none (run()'s own) for bytes."""
    if isinstance(decks, (str, bytes, bytearray, memoryview, os.PathLike)):
        raise TypeError("floodeval: batch() takes several decks: a list of paths or bytes, or a dict of names "
                        "and decks")
    if isinstance(decks, Mapping):
        return [(deck, name) for name, deck in decks.items()]
    named = []
    for deck in decks:
        if isinstance(deck, (str, os.PathLike)):
            named.append((deck, os.path.basename(os.fsdecode(deck))))
        else:
            named.append((deck, None))
    return named


def _jobs(jobs: Optional[int], decks: int) -> int:
    if jobs is None:
        usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
        return max(1, min(usable, decks))
    if isinstance(jobs, bool) or not isinstance(jobs, int):
        raise TypeError(f"floodeval: jobs is a number of runs at once, not {type(jobs).__name__}")
    if jobs < 1:
        raise ValueError(f"floodeval: jobs wants a number of runs from 1 on, not {jobs}")
    return min(jobs, max(decks, 1))


def batch(decks: Union[Iterable[Any], Mapping[str, Any]], jobs: Optional[int] = None) -> Batch:
    """Runs every deck as floodeval.run does and returns the Batch.

    Args:
        decks: a list (or any iterable) of decks, each as run() takes it: the
            path of a deck file, named by its file name, or the deck's bytes
            (or a Deck), named as run() names them; or a dict of names and
            decks.
        jobs: the runs at once, on threads of this process (the library
            runs each deck on the thread that asks, and lets other threads
            go on meanwhile); None for as many as the processors it may use,
            1 for one after another on this thread.

    Raises:
        What run() raises for a deck, the first in the decks' order; and
        TypeError or ValueError for `jobs`.

    Example:
        >>> b = floodeval.batch(["example.dat", "several-cases.dat"])
        >>> [r.status for r in b.runs], b.decks
        ([0, 0], ['example.dat', 'several-cases.dat'])
    """
    named = _named(decks)
    workers = _jobs(jobs, len(named))

    def one(item: Tuple[Any, Optional[str]]) -> Run:
        deck, name = item
        return run(deck) if name is None else run(deck, deck_name=name)

    if workers == 1:
        runs = [one(item) for item in named]
    else:
        with ThreadPoolExecutor(max_workers=workers) as pool:
            runs = list(pool.map(one, named))
    return Batch(runs, [name if name is not None else r.deck_name for (_, name), r in zip(named, runs)])
