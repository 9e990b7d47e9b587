#!/usr/bin/env python3
"""A deck built from a table: the damage-frequency points of several
reaches, one row a point, become one case a reach; the deck is run and the
reduction of each protection level is printed.

    python3 deck_from_csv.py [OUT_FOLDER [POINTS_CSV]]

POINTS_CSV (default: damage_points.csv beside this script) has the columns
reach, freq (the exceedance frequency in percent per year) and dmg (the
damage in units of 10**6), the points of a reach in the order of their
cards. Every reach is given the same protection levels and economic values
(LEVELS, G, I and N below). The deck is written to OUT_FOLDER/reaches.dat
(default: the current folder) and runs as any deck file does.

With pandas, the table could as well be read by pandas.read_csv and the
points taken from df.groupby("reach", sort=False).
"""

import csv
import sys
from pathlib import Path

import floodeval

out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
table = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).resolve().parent / "damage_points.csv"

LEVELS = [10, 50, 100]  # return periods in years
G, I, N = 0.02, 0.07, 50  # rate of income increase, rate of interest, life in years

points = {}  # reach -> [(freq, dmg), ...], in the table's order
with open(table, newline="", encoding="utf-8") as f:
    for row in csv.DictReader(f):
        points.setdefault(row["reach"], []).append((float(row["freq"]), float(row["dmg"])))

try:
    deck = floodeval.Deck([floodeval.CaseInput(reach, points=p, years=LEVELS, g=G, i=I, n=N)
                           for reach, p in points.items()], pvopt=1)
except ValueError as e:
    # Names the case (a reach, counted from 1), the card and the field.
    sys.exit(f"{table}: {e}")

out.mkdir(parents=True, exist_ok=True)
(out / "reaches.dat").write_bytes(bytes(deck))
run = floodeval.run(deck, deck_name="reaches.dat", check=True)

print(f"{len(run.cases)} reaches from {table.name}: reduction in expected annual damage (REDPV)")
print(f"and in total value (REDTV), G={G} I={I} N={N}, in units of 10**6")
print(f"{'reach':<16} {'SUMBEFORE':>10}" + "".join(f"{f'{y}-yr PV':>11}{f'{y}-yr TV':>11}" for y in LEVELS))
for case in run.cases:
    values = "".join(f"{pv:11.4f}{tv:11.4f}" for pv, tv in zip(case.redpv, case.economics.redtv))
    print(f"{case.title:<16} {case.sumbefore:10.4f}" + values)
print(f"deck: {out / 'reaches.dat'} ({len(bytes(deck))} bytes)")
