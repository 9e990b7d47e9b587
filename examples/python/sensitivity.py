#!/usr/bin/env python3
"""A sensitivity study: the total value of each protection level of a case
against the rate of interest, for several lives of the facilities.

    python3 sensitivity.py [OUT_FOLDER [BASE_DECK]]

The base deck (default: examples/example.dat) must ask for the economic
section (a non-zero option card). For every rate and life a deck is built
from the base deck's inputs with I and N replaced in every case (G kept)
and run; the runs go on several threads at once. The table is printed,
and plotted to OUT_FOLDER/sensitivity.png when matplotlib is installed.
"""

import dataclasses
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import floodeval

out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
base = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).resolve().parent.parent / "example.dat"

first = floodeval.run(base, deck_name=base.name, check=True)
if not first.pvopt:
    sys.exit(f"{base}: the option card asks for no economic section")
inputs = floodeval.Deck.from_run(first).cases


def with_economics(rate: float, life: int) -> floodeval.Deck:
    return floodeval.Deck([dataclasses.replace(c, i=rate, n=life) for c in inputs], pvopt=first.pvopt)


rates = [0.01 + 0.005 * k for k in range(23)]  # 1% to 12%
lives = [20, 50, 80]
points = [(rate, life) for life in lives for rate in rates]


def total_values(point):
    rate, life = point
    run = floodeval.run(with_economics(rate, life), deck_name=base.name, check=True)
    return run.cases[0].economics.redtv


with ThreadPoolExecutor() as pool:
    results = dict(zip(points, pool.map(total_values, points)))

case = first.cases[0]
print(f"{case.title}: total value (REDTV) by level of protection")
print("  life   rate  " + "".join(f"{y:>10}-yr" for y in case.years))
for life in lives:
    for rate in rates[::2]:
        print(f"{life:6d} {rate:6.3f}  " + "".join(f"{v:13.4f}" for v in results[(rate, life)]))

try:
    import matplotlib.pyplot as plt
except ImportError:
    print("matplotlib is not installed: no plot")
    sys.exit(0)
figure, axes = plt.subplots(figsize=(8, 5))
for level, years in enumerate(case.years):
    for life, style in zip(lives, ("-", "--", ":")):
        axes.plot([100 * r for r in rates], [results[(r, life)][level] for r in rates], style,
                  color=f"C{level}", label=f"{years}-year level, life {life}")
axes.set_xlabel("rate of interest I (%)")
axes.set_ylabel("reduction in total value (10**6)")
axes.set_title(case.title)
axes.legend(fontsize="small")
out.mkdir(parents=True, exist_ok=True)
figure.savefig(out / "sensitivity.png", dpi=100)
print(f"plot: {out / 'sensitivity.png'}")
