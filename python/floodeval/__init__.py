"""floodeval: the evaluation of flood-protection works, from Python.

Runs decks in memory through the floodeval library and gives the results
as Python objects and, with pandas, as tables:

    >>> import floodeval
    >>> r = floodeval.run("example.dat")
    >>> r.status
    0
    >>> r.cases[0].economics.redtv
    [0.5443621873855591, 1.4316726922988892, 1.6930210590362549]
    >>> open("example.report", "rb").read() == r.report
    True

run() runs a deck and returns a Run (status, report bytes, messages, the
cases and, with pandas, to_frames(): the run's tables); batch() runs many
decks at once and returns a Batch of their Runs; check() gives the deck
check's findings; compare() compares a report with an archived one and
returns a Comparison of typed Differences; Deck builds a deck from
CaseInputs (its bytes() are the deck file's). Names follow the run's JSON
export.
"""

from ._batch import Batch, batch
from ._compare import Comparison, Difference, compare
from ._deck import CaseInput, Deck
from ._library import version as _version
from ._results import Case, Economics, Point, Year
from ._run import Finding, Run, RunError, check, run

__version__: str = _version()

__all__ = ["run", "check", "batch", "compare", "Run", "RunError", "Batch", "Comparison", "Difference", "Case",
           "Point", "Economics", "Year", "Finding", "Deck", "CaseInput", "__version__"]
