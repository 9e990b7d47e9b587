#!/usr/bin/env python3
"""A sensitivity study: the total value of each protection level of a case
against the rate of interest, for several lives of the facilities.

    python3 sensitivity.py [OUT_FOLDER [BASE_DECK]]

The base deck (default: examples/example.dat) must ask for the economic
section (a non-zero option card). For every rate and life the deck's
economic cards are punched anew (G kept, I and N replaced, columns 1-25 in
the card's layout 2F10.0, I5) and the deck is run; the runs go on several
threads at once. The table is printed, and plotted to
OUT_FOLDER/sensitivity.png when matplotlib is installed.
"""

import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import floodeval

out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
base = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(__file__).resolve().parent.parent / "example.dat"


def count(field: bytes) -> int:
    # An I5 field as a run reads it: blanks count for nothing.
    digits = field.replace(b" ", b"")
    return int(digits) if digits else 0


def economic_card_lines(cards):
    """The line numbers (from 0) of the economic cards, found by walking
    the card layouts: the option card, then per case a title card, a count
    card (NPT, NLEV), NPT point cards, NLEV level cards and the economic
    card, up to the END card."""
    found = []
    at = 1
    while at < len(cards) and not cards[at].startswith(b"END "):
        npt, nlev = count(cards[at + 1][0:5]), count(cards[at + 1][5:10])
        at += 2 + max(npt, 0) + max(nlev, 0)
        found.append(at)
        at += 1
    return found


def with_economics(deck: bytes, rate: float, life: int) -> bytes:
    cards = deck.split(b"\n")
    for k in economic_card_lines([c.rstrip(b"\r") + b"    " for c in cards]):
        card = cards[k]
        g = card[0:10]
        cards[k] = g + f"{rate:10.4f}{life:5d}".encode("ascii") + card[25:]
    return b"\n".join(cards)


deck = base.read_bytes()
if count(deck[0:5]) == 0:
    sys.exit(f"{base}: the option card asks for no economic section")

rates = [0.01 + 0.005 * k for k in range(23)]  # 1% to 12%
lives = [20, 50, 80]
points = [(rate, life) for life in lives for rate in rates]


def total_values(point):
    rate, life = point
    run = floodeval.run(with_economics(deck, rate, life), deck_name=base.name, check=True)
    return run.cases[0].economics.redtv


with ThreadPoolExecutor() as pool:
    results = dict(zip(points, pool.map(total_values, points)))

case = floodeval.run(deck, check=True).cases[0]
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
