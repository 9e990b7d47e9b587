#!/usr/bin/env python3
"""A batch of decks into one table: every deck of a folder is run, and the
per-level results of all their cases land in one pandas DataFrame with a
column naming the deck.

    python3 batch_to_frame.py [OUT_FOLDER [DECK_FOLDER]]

DECK_FOLDER defaults to the examples beside this folder; the table is
printed and written to OUT_FOLDER/levels.csv (default: the current folder).
"""

import sys
from pathlib import Path

import pandas as pd

import floodeval

out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
decks = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).resolve().parent.parent

# The decks run on several threads at once; the runs come back in order.
batch = floodeval.batch(sorted(decks.glob("*.dat")))
for name, run in zip(batch.decks, batch.runs):
    if run.status != 0:
        print(f"{name}: {run.ending}", file=sys.stderr)
frames = batch.to_frames()
# The level rows with the case's title beside them.
table = frames["levels"].merge(frames["cases"][["deck", "case", "title"]], on=["deck", "case"])
out.mkdir(parents=True, exist_ok=True)
table.to_csv(out / "levels.csv", index=False)
with pd.option_context("display.width", 120, "display.max_columns", None):
    print(table[["deck", "case", "title", "level", "years", "redpv", "redtv"]])
print(f"{len(batch.runs)} decks, {len(table)} levels: {out / 'levels.csv'}")
