#!/usr/bin/env python3
"""A check of the wheel installed with nothing beside it (no pytest, no
pandas): it imports, runs the example deck to its report's bytes, checks a
deck, rebuilds the example deck from its run, and says what to_frames
needs."""

import sys
from pathlib import Path

import floodeval

examples = Path(__file__).resolve().parents[2] / "examples"
run = floodeval.run(examples / "example.dat")
assert run.status == 0, run
assert run.report == (examples / "example.report").read_bytes()
assert run.cases[0].title == "FLOOD DAMAGE EXAMPLE"
assert floodeval.check(examples / "example.dat") == []
assert floodeval.run(floodeval.Deck.from_run(run)).report == run.report
try:
    import pandas  # noqa: F401
except ImportError:
    try:
        run.to_frames()
    except ImportError as e:
        assert "pandas" in str(e)
    else:
        raise AssertionError("to_frames without pandas")
print(f"floodeval {floodeval.__version__} under Python {sys.version.split()[0]}: installed and working")
