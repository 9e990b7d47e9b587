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
cases); check() gives the deck check's findings. Names follow the run's
JSON export.
"""

from ._library import version as _version
from ._results import Case, Economics, Point, Year
from ._run import Finding, Run, RunError, check, run

__version__: str = _version()

# Decks built in Python (floodeval.Deck and floodeval.CaseInput) will join
# these once the deck writer is part of the library; run() and check()
# already take any object whose bytes() is a deck.
__all__ = ["run", "check", "Run", "RunError", "Case", "Point", "Economics", "Year", "Finding", "__version__"]
