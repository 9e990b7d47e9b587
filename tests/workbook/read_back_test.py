#!/usr/bin/env python3
"""The workbook read back with openpyxl (Debian's python3-openpyxl) against
the JSON export of the same run: every value the same number, the sheets
and their columns, the number formats, the charts and what they draw; the
charts' note past their limit; a table continued on a sheet of its own
past a sheet's rows.

The C interface's workbooks (floodeval_write_workbook and
floodeval_write_batch_workbook, through ctypes) are compared with the
program's byte for byte, when the shared library is named.

    read_back_test.py PROGRAM GOLDEN_DIR SCRATCH_DIR [LIBRARY]
"""

import csv
import ctypes
import json
import os
import shutil
import subprocess
import sys
import zipfile

import openpyxl

PROGRAM, GOLDEN, SCRATCH = (os.path.abspath(a) for a in sys.argv[1:4])
LIBRARY = None
if len(sys.argv) > 4 and sys.argv[4]:
    LIBRARY = ctypes.CDLL(sys.argv[4])
    handle = ctypes.c_void_p
    LIBRARY.floodeval_run_deck.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p]
    LIBRARY.floodeval_run_deck.restype = handle
    LIBRARY.floodeval_run_priced.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_char_p,
                                             ctypes.c_size_t, ctypes.c_char_p]
    LIBRARY.floodeval_run_priced.restype = handle
    LIBRARY.floodeval_write_workbook.argtypes = [handle, ctypes.c_char_p]
    LIBRARY.floodeval_write_workbook.restype = handle
    LIBRARY.floodeval_write_batch_workbook.argtypes = [ctypes.POINTER(handle), ctypes.POINTER(ctypes.c_char_p),
                                                       ctypes.c_size_t, ctypes.c_char_p]
    LIBRARY.floodeval_write_batch_workbook.restype = handle
    LIBRARY.floodeval_status.argtypes = [handle]
    LIBRARY.floodeval_message.argtypes = [handle]
    LIBRARY.floodeval_message.restype = ctypes.c_char_p
    LIBRARY.floodeval_free.argtypes = [handle]


class Options(ctypes.Structure):
    _fields_ = [("size", ctypes.c_size_t), ("deck_name", ctypes.c_char_p), ("report_name", ctypes.c_char_p),
                ("outputs", ctypes.c_uint)]


TABLES = 512

# Golden decks whose runs the workbook is checked on: plain, several cases,
# five levels, a run cut short, an overflow, a zero return period, and one
# priced by a costs table.
DECKS = [
    "exports_example",
    "exports_several_cases",
    "exports_five_levels",
    "exports_zero_interest",
    "exports_deck_ends_mid_case",
    "exports_factor_overflow",
    "exports_zero_return_period",
    "damage_report_only",
    "costs_priced_levels",
    "costs_from_json",
]

SHEETS = ["Summary", "Charts", "Points", "Levels", "Years", "Economics", "Run"]
POINTS = ["case", "point", "freq", "dmg", "avgdmg", "disfreq", "before"]
YEARS = ["case", "n", "grow", "disc", "ratio"]
ECONOMICS = ["case", "g", "i", "n", "crf", "sumratio", "alpha"]
WORTH = ["annual_cost", "net_benefit", "bcr"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(folder, args):
    return subprocess.run([PROGRAM] + args, cwd=folder, capture_output=True).returncode


def header(ws):
    return [c.value for c in next(ws.iter_rows(min_row=1, max_row=1))]


def rows(ws):
    return [list(r) for r in ws.iter_rows(min_row=2, values_only=True) if any(v is not None for v in r)]


def same(cell, value, where):
    """A cell against the JSON's value: the same number (a float read from
    the JSON's text is the double the cell holds), or empty for null."""
    if value is None:
        return check(cell is None, f"{where}: {cell!r} where the JSON has null")
    return check(cell is not None and float(cell) == float(value) and type(value) in (int, float),
                 f"{where}: {cell!r} is not the JSON's {value!r}")


def library_run(folder, deck, costs=None):
    """The deck's run through the C interface, with its tables, by the
    names the program's run gives it."""
    with open(os.path.join(folder, deck), "rb") as f:
        data = f.read()
    options = Options(ctypes.sizeof(Options), deck.encode(), b"report.txt", TABLES)
    if not costs:
        return LIBRARY.floodeval_run_deck(data, len(data), ctypes.byref(options))
    with open(os.path.join(folder, costs), "rb") as f:
        table = f.read()
    return LIBRARY.floodeval_run_priced(data, len(data), ctypes.byref(options), table, len(table), costs.encode())


def saved(made, what):
    ok = check(LIBRARY.floodeval_status(made) == 0, f"{what}: {LIBRARY.floodeval_message(made)!r}")
    LIBRARY.floodeval_free(made)
    return ok


def same_bytes(a, b, what):
    with open(a, "rb") as f, open(b, "rb") as g:
        check(f.read() == g.read(), f"{what}: the C interface's workbook is not the program's")


def library_batch(folder, decks, what):
    """The batch's summary.xlsx against the C interface's workbook of the
    same decks' runs, by the same names."""
    made = [library_run(folder, deck) for deck in decks]
    handles = (ctypes.c_void_p * len(made))(*made)
    names = (ctypes.c_char_p * len(made))(*(d.encode() for d in decks))
    book = os.path.join(folder, "library.xlsx")
    if saved(LIBRARY.floodeval_write_batch_workbook(handles, names, len(made), book.encode()), what):
        same_bytes(book, os.path.join(folder, "out", "summary.xlsx"), what)
    for each in made:
        LIBRARY.floodeval_free(each)


def check_deck(name):
    folder = os.path.join(SCRATCH, name)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(os.path.join(GOLDEN, name, "files"), folder)
    costs = [f for f in os.listdir(folder) if f.startswith("costs.")]
    deck = "deck.dat" if os.path.exists(os.path.join(folder, "deck.dat")) else sorted(os.listdir(folder))[0]
    args = ["--json", "out.json", "--xlsx", "out.xlsx"] + (["--costs", costs[0]] if costs else [])
    status = run(folder, args + [deck, "report.txt"])
    with open(os.path.join(folder, "out.json"), encoding="utf-8") as f:
        doc = json.load(f)
    wb = openpyxl.load_workbook(os.path.join(folder, "out.xlsx"))
    check(wb.sheetnames == SHEETS, f"{name}: sheets {wb.sheetnames}")
    economics = bool(doc["pvopt"])

    level_columns = ["case", "level", "years", "sumresid", "redpv"] + (["redtv"] if economics else [])
    if costs:
        level_columns += ["first_cost", "annual_om"] + WORTH
    for sheet, columns in (("Points", POINTS), ("Levels", level_columns), ("Years", YEARS), ("Economics", ECONOMICS)):
        check(header(wb[sheet]) == columns, f"{name}: {sheet} has the columns {header(wb[sheet])}")

    points, levels, years, econ = (rows(wb[s]) for s in ("Points", "Levels", "Years", "Economics"))
    summary = rows(wb["Summary"])
    summary_header = header(wb["Summary"])
    check(len(summary) == len(doc["cases"]), f"{name}: {len(summary)} summary rows for {len(doc['cases'])} cases")
    p = lv = y = e = 0
    for number, case in enumerate(doc["cases"], start=1):
        where = f"{name} case {number}"
        s = dict(zip(summary_header, summary[number - 1]))
        check(s["case"] == number and s["title"] == case["title"], f"{where}: summary {s['case']} {s['title']!r}")
        same(s["sumbefore"], case.get("sumbefore"), f"{where} sumbefore")
        for point in case["points"]:
            row = dict(zip(POINTS, points[p]))
            p += 1
            for key in POINTS[2:]:
                same(row[key], point.get(key), f"{where} point {row['point']} {key}")
        econ_doc = case.get("economics") or {}
        for k, period in enumerate(case["years"]):
            row = dict(zip(level_columns, levels[lv]))
            lv += 1
            same(row["years"], period, f"{where} level {k + 1} years")
            same(s[f"years_{k + 1}"], period, f"{where} summary years_{k + 1}")
            for key in ("sumresid", "redpv"):
                value = case[key][k] if key in case else None
                same(row[key], value, f"{where} level {k + 1} {key}")
                same(s[f"{key}_{k + 1}"], value, f"{where} summary {key}_{k + 1}")
            if economics:
                value = econ_doc["redtv"][k] if "redtv" in econ_doc else None
                same(row["redtv"], value, f"{where} level {k + 1} redtv")
                same(s[f"redtv_{k + 1}"], value, f"{where} summary redtv_{k + 1}")
            for key in WORTH if costs else ():
                value = econ_doc[key][k] if key in econ_doc else None
                same(row[key], value, f"{where} level {k + 1} {key}")
                same(s[f"{key}_{k + 1}"], value, f"{where} summary {key}_{k + 1}")
        if costs:
            same(s["best"], econ_doc.get("best"), f"{where} best")
        if "g" in econ_doc:
            row = dict(zip(ECONOMICS, econ[e]))
            e += 1
            for key in ECONOMICS[1:]:
                same(row[key], econ_doc.get(key), f"{where} economics {key}")
        for year in econ_doc.get("years", []):
            row = dict(zip(YEARS, years[y]))
            y += 1
            for key in YEARS[1:]:
                same(row[key], year[key], f"{where} year {year['n']} {key}")
    check((p, lv, y, e) == (len(points), len(levels), len(years), len(econ)),
          f"{name}: rows left over in the sheets: {(p, lv, y, e)} of {(len(points), len(levels), len(years), len(econ))}")

    # The report's decimals, and whole numbers as whole numbers.
    if points:
        check(wb["Points"]["C2"].number_format == "0.0000", f"{name}: freq shows {wb['Points']['C2'].number_format}")
        check(wb["Points"]["A2"].number_format == "0", f"{name}: case shows {wb['Points']['A2'].number_format}")
    if econ:
        check(wb["Economics"]["B2"].number_format == "0.00", f"{name}: g shows {wb['Economics']['B2'].number_format}")
        alpha = wb["Economics"]["G2"]
        check(alpha.value is None or alpha.number_format == "0.0000", f"{name}: alpha shows {alpha.number_format}")
    if costs and levels:
        check(wb["Levels"]["K2"].number_format == "0.00", f"{name}: bcr shows {wb['Levels']['K2'].number_format}")

    # Two charts for a case with points and levels: the curve over the
    # case's Points rows with a series per level marked, and its reduction.
    charts = wb["Charts"]._charts
    expected = sum((1 if c["points"] else 0) + (1 if c["years"] and "sumbefore" in c else 0) for c in doc["cases"])
    check(len(charts) == expected, f"{name}: {len(charts)} charts, {expected} expected")
    first = doc["cases"][0] if doc["cases"] else None
    if first and first["points"]:
        curve = charts[0]
        marked = sum(1 for years in first["years"] if years > 0)
        check(len(curve.series) == 1 + marked, f"{name}: the curve has {len(curve.series)} series")
        ref = curve.series[0].xVal.numRef.f
        check(ref == f"Points!$C$2:$C${1 + len(first['points'])}", f"{name}: the curve's frequencies are {ref}")
        if name == "exports_example":
            # Each level marked at the threshold the run stores for it, as
            # the page draws it: the 500-year level at 0.19, not 0.2.
            at = []
            for series in curve.series[1:]:
                column, first_row = series.xVal.numRef.f.split("!")[1].split(":")[0].split("$")[1:3]
                at.append(wb["Charts"][f"{column}{first_row}"].value)
            check(at == [10, 1, 0.19], f"{name}: the levels are marked at {at}")

    run_sheet = {r[0]: r[1] for r in wb["Run"].iter_rows(values_only=True) if r[0]}
    check(run_sheet.get("status") == doc["end"]["status"] == status, f"{name}: status {run_sheet.get('status')}")

    if LIBRARY:
        made = library_run(folder, deck, costs[0] if costs else None)
        if saved(LIBRARY.floodeval_write_workbook(made, os.path.join(folder, "library.xlsx").encode()), name):
            same_bytes(os.path.join(folder, "library.xlsx"), os.path.join(folder, "out.xlsx"), name)
        LIBRARY.floodeval_free(made)


def deck_of(cases, card_lines, option="    1"):
    return "\r\n".join([option] + card_lines * cases + ["END", ""])


def check_chart_limit():
    folder = os.path.join(SCRATCH, "many_cases")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    case = ["MANY", "    2    1", "      10.0       1.0", "       1.0       5.0", "  100", "      0.03      0.08    5"]
    with open(os.path.join(folder, "deck.dat"), "w") as f:
        f.write(deck_of(201, case))
    check(run(folder, ["--xlsx", "out.xlsx", "deck.dat", "report.txt"]) == 0, "many_cases: status")
    wb = openpyxl.load_workbook(os.path.join(folder, "out.xlsx"))
    note = wb["Charts"]["A1"].value
    check("stop at case 200" in note and "201" in note, f"many_cases: the note is {note!r}")
    check(len(wb["Charts"]._charts) == 400, f"many_cases: {len(wb['Charts']._charts)} charts")
    check(len(rows(wb["Summary"])) == 201, "many_cases: the summary holds every case")


def check_sheet_continues():
    # 13,108 cases of 80 years: 1,048,640 year rows, one sheet's worth and 65.
    folder = os.path.join(SCRATCH, "many_years")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    cases = 13108
    case = ["YEARS", "    2    0", "      10.0       1.0", "       1.0       5.0", "      0.03      0.08   80"]
    with open(os.path.join(folder, "deck.dat"), "w") as f:
        f.write(deck_of(cases, case))
    check(run(folder, ["--xlsx", "out.xlsx", "deck.dat", "report.txt"]) == 0, "many_years: status")
    with zipfile.ZipFile(os.path.join(folder, "out.xlsx")) as z:
        workbook = z.read("xl/workbook.xml").decode()
    check('name="Years 2"' in workbook, "many_years: no sheet Years 2")
    wb = openpyxl.load_workbook(os.path.join(folder, "out.xlsx"), read_only=True)
    first = wb["Years"]
    check(first.max_row == 1048576, f"many_years: Years has {first.max_row} rows")
    rest = list(wb["Years 2"].iter_rows(values_only=True))
    check(list(rest[0]) == YEARS, f"many_years: Years 2 has the header {rest[0]}")
    check(len(rest) - 1 == cases * 80 - (1048576 - 1), f"many_years: Years 2 has {len(rest) - 1} rows")
    check(rest[-1][:2] == (cases, 80), f"many_years: the last row is {rest[-1][:2]}")


def table(ws):
    return [list(r) for r in ws.iter_rows(min_row=2, values_only=True)]


def check_batch():
    """--batch OUTDIR --xlsx: summary.xlsx holds each deck's workbook's
    rows in the decks' order, a deck column first, the economic columns
    for every deck; the Runs sheet is runs.csv; the charts are the decks'
    own, over the shifted columns, up to the batch's 200th case."""
    folder = os.path.join(SCRATCH, "batch")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    names = [d for d in DECKS if not d.startswith("costs_")]
    decks = []
    for name in names:
        shutil.copy(os.path.join(GOLDEN, name, "files", "deck.dat"), os.path.join(folder, name + ".dat"))
        decks.append(name + ".dat")
    # Past 200 cases in all, so that the charts stop within the last deck.
    case = ["MANY", "    2    1", "      10.0       1.0", "       1.0       5.0", "  100", "      0.03      0.08    5"]
    with open(os.path.join(folder, "many.dat"), "w") as f:
        f.write(deck_of(190, case))
    decks.append("many.dat")
    status = run(folder, ["--batch", "out", "--xlsx", "-j", "3"] + decks)
    check(status in (0, 1), f"batch: status {status}")
    check(not [f for f in os.listdir(os.path.join(folder, "out")) if f.endswith(".partial")],
          "batch: partial files left in the folder")
    wb = openpyxl.load_workbook(os.path.join(folder, "out", "summary.xlsx"))
    check(wb.sheetnames == SHEETS[:-1] + ["Runs"], f"batch: sheets {wb.sheetnames}")
    singles = []
    for deck in decks:
        stem = deck[:-4]
        run(folder, ["--xlsx", stem + ".xlsx", deck, "out/" + stem + ".report"])
        singles.append(openpyxl.load_workbook(os.path.join(folder, stem + ".xlsx")))
    for sheet in ("Summary", "Points", "Levels", "Years", "Economics"):
        columns = header(wb[sheet])
        check(columns[0] == "deck", f"batch: {sheet} begins with {columns[0]!r}")
        expected = []
        for deck, single in zip(decks, singles):
            own = header(single[sheet])
            for r in table(single[sheet]):
                values = dict(zip(own, r))
                expected.append([deck] + [values.get(c) for c in columns[1:]])
        got = table(wb[sheet])
        check(got == expected, f"batch: {sheet} has {len(got)} rows, not the decks' {len(expected)}"
                               if len(got) != len(expected) else f"batch: {sheet} differs from the decks' rows")
    with open(os.path.join(folder, "out", "runs.csv"), newline="", encoding="utf-8") as f:
        listed = [[r[0], int(r[1]), r[2] or None] for r in list(csv.reader(f))[1:]]
    check([list(r) for r in wb["Runs"].iter_rows(min_row=2, values_only=True)] == listed,
          "batch: the Runs sheet is not runs.csv")
    charts = wb["Charts"]._charts
    cases = len(table(wb["Summary"]))
    note = wb["Charts"]["A1"].value
    check(cases > 200 and "stop at case 200" in note and f"batch's {cases} cases" in note, f"batch: the note is {note!r}")
    check(len(charts) <= 400 and len(charts) > 0, f"batch: {len(charts)} charts")
    ref = charts[0].series[0].xVal.numRef.f
    check(ref.startswith("Points!$D$2:$D$"), f"batch: the first curve's frequencies are {ref}")

    if LIBRARY:
        library_batch(folder, decks, "batch")


def check_batch_held():
    """Decks of some 4 MB of packed cases each, run two at once: the second
    one's cases wait for the first, past what memory holds, in a file
    beside; the workbook is the C interface's of the same runs."""
    if not LIBRARY:
        return
    folder = os.path.join(SCRATCH, "batch_held")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(GOLDEN, "exports_example", "files", "deck.dat"), encoding="latin-1") as f:
        example = f.read()
    option = example[:example.index("\n") + 1]
    cases = example[len(option):example.index("END")]
    decks = ["first.dat", "second.dat"]
    for deck in decks:
        with open(os.path.join(folder, deck), "w", encoding="latin-1", newline="") as f:
            f.write(option + cases * 6000 + "END\n")
    check(run(folder, ["--batch", "out", "--xlsx", "-j", "2"] + decks) == 0, "batch_held: status")
    left = [f for f in os.listdir(os.path.join(folder, "out")) if f.endswith(".partial")]
    check(not left, f"batch_held: {left} left in the folder")
    library_batch(folder, decks, "batch_held")


for deck in DECKS:
    check_deck(deck)
check_batch()
check_batch_held()
check_chart_limit()
check_sheet_continues()
for failure in failures[:50]:
    print(failure)
print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
