"""Runs give the program's bytes: the report, the messages and the status
of every plain golden case, one run after another and from several Python
threads at once."""

from __future__ import annotations

import pathlib
import threading

import floodeval


def differences(golden, r: floodeval.Run) -> str:
    found = []
    if r.status != golden.status:
        found.append(f"status {r.status}")
    if r.report != (golden.report or b""):
        found.append("report")
    if r.stdout.encode("utf-8", "surrogateescape") != golden.stdout:
        found.append("stdout")
    if r.stderr.encode("utf-8", "surrogateescape") != golden.stderr:
        found.append("stderr")
    return f"{golden.name}: {' '.join(found)}" if found else ""


def run_golden(golden) -> floodeval.Run:
    return floodeval.run(golden.deck, deck_name=golden.deck_name, report_name=golden.report_name)


def test_every_plain_golden_deck_gives_the_programs_bytes(golden_runs):
    assert [d for d in (differences(g, run_golden(g)) for g in golden_runs) if d] == []


def test_a_deck_file_runs_as_its_bytes_do(golden_runs, tmp_path):
    golden = next(g for g in golden_runs if g.name == "five_levels")
    path = tmp_path / golden.deck_name
    path.write_bytes(golden.deck)
    for deck in (path, str(path)):
        assert differences(golden, floodeval.run(deck, deck_name=golden.deck_name,
                                                 report_name=golden.report_name)) == ""


def test_runs_one_after_another_keep_nothing_of_the_run_before(golden_runs):
    by_name = {g.name: g for g in golden_runs}
    order = ["five_levels", "zero_interest", "five_levels", "deck_ends_mid_case", "five_levels"]
    for name in order:
        assert differences(by_name[name], run_golden(by_name[name])) == ""


def test_a_deck_that_writes_no_record_makes_no_report():
    r = floodeval.run(b"    0\nEND\n")
    assert (r.status, r.report, r.stdout, r.stderr) == (0, b"", "Stop - Program terminated.\r\n", "")
    assert r.ending == "Stop - Program terminated."
    assert r.cases == []


def test_runs_on_several_threads_at_once_give_the_same_bytes(golden_runs):
    threads = 6
    found = [""] * threads

    def work(t: int) -> None:
        # Each thread takes the cases in an order of its own.
        for k in range(len(golden_runs)):
            golden = golden_runs[(k * 7 + t * 13) % len(golden_runs)]
            d = differences(golden, run_golden(golden))
            if d:
                found[t] += d + "\n"

    workers = [threading.Thread(target=work, args=(t,)) for t in range(threads)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert found == [""] * threads


def test_the_library_lets_other_threads_run_during_a_run(example_deck):
    # A deck of many cases keeps the library busy; a Python thread that
    # counts meanwhile gets the GIL only if the call lets it go.
    case = example_deck[len(b"    1\n"):example_deck.rindex(b"END")]
    big = b"    1\n" + case * 3000 + b"END\n"
    ticks = 0
    done = threading.Event()

    def count() -> None:
        nonlocal ticks
        while not done.is_set():
            ticks += 1

    counter = threading.Thread(target=count)
    counter.start()
    try:
        before = ticks
        r = floodeval.run(big)
        during = ticks - before
    finally:
        done.set()
        counter.join()
    assert r.status == 0 and len(r.cases) == 3000
    assert during > 1000


def test_a_deck_file_is_named_as_the_program_names_it(golden_runs, monkeypatch):
    # Run where the program ran, by the path it was given: the same
    # messages, with no name given.
    found = []
    for golden in golden_runs:
        monkeypatch.chdir(golden.path.parent)
        for deck in (golden.deck_name, pathlib.Path(golden.deck_name)):
            r = floodeval.run(deck, report_name=golden.report_name)
            if r.deck_name != golden.deck_name or differences(golden, r):
                found.append(f"{golden.name} {type(deck).__name__}")
    assert found == []


def test_a_deck_files_report_is_named_by_its_stem_beside_it(tmp_path, monkeypatch, example_deck):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "sub").mkdir()
    for name in ("sub/study.dat", "sub/study", "sub/.hidden", "sub/a.b.dat"):
        (tmp_path / name).write_bytes(b"    0\nT\n")
    got = {name: (r.deck_name, r.report_name, r.ending.splitlines()[0])
           for name in ("sub/study.dat", "sub/study", "sub/.hidden", "sub/a.b.dat")
           for r in [floodeval.run(pathlib.Path(name))]}
    assert got == {name: (name, report, f"run-time error F6501: READ({name})") for name, report in [
        ("sub/study.dat", "sub/study.report"), ("sub/study", "sub/study.report"), ("sub/.hidden", "sub/.hidden.report"),
        ("sub/a.b.dat", "sub/a.b.report")]}
    # Bytes have no name of their own.
    r = floodeval.run(example_deck)
    assert (r.deck_name, r.report_name) == ("deck.dat", "report.txt")
