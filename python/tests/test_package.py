"""The installed package: its version, its type information and the HTML
that Jupyter shows."""

from __future__ import annotations

import importlib.metadata
import re
import subprocess
import sysconfig
from pathlib import Path

import floodeval
from conftest import GOLDEN, ROOT


def test_the_version_is_the_projects():
    project = re.search(r"project\(floodeval VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    assert floodeval.__version__ == project
    assert importlib.metadata.version("floodeval") == project
    assert f'"version": "{project}"' in floodeval.run(b"    0\nEND\n").json


def test_the_package_carries_its_library_and_its_types():
    folder = Path(floodeval.__file__).parent
    assert (folder / "py.typed").is_file()
    assert (folder / "libfloodeval.so").is_file()


def test_the_wheel_is_tagged_for_the_newest_glibc_its_library_needs():
    library = Path(floodeval.__file__).parent / "libfloodeval.so"
    symbols = subprocess.run(["objdump", "-T", str(library)], check=True, capture_output=True, text=True).stdout
    needed = [tuple(int(part) for part in v.split("."))
              for v in re.findall(r"\*UND\*\s+\S+\s+\(?GLIBC_([0-9.]+)\)?\s", symbols)]
    newest = max(needed)
    machine = sysconfig.get_platform().split("-", 1)[1]
    wheel = importlib.metadata.distribution("floodeval").read_text("WHEEL").splitlines()
    assert f"Tag: py3-none-manylinux_{newest[0]}_{newest[1]}_{machine}" in wheel
    assert "Root-Is-Purelib: false" in wheel


def test_a_run_shows_the_html_export_in_jupyter(monkeypatch):
    folder = GOLDEN / "exports_example"
    monkeypatch.chdir(folder / "files")  # where the program ran, named the deck by its path as given
    r = floodeval.run(Path("deck.dat"))
    assert r._repr_html_() == (folder / "expected" / "out.html").read_text(encoding="utf-8")
    assert r._repr_html_() is r.html


def test_the_docstrings_examples_hold(monkeypatch):
    import doctest

    import floodeval._batch
    import floodeval._compare
    import floodeval._deck
    import floodeval._run

    monkeypatch.chdir(ROOT / "examples")
    for module, globs in ((floodeval, None), (floodeval._run, {"floodeval": floodeval}),
                          (floodeval._deck, {"floodeval": floodeval}), (floodeval._batch, {"floodeval": floodeval}),
                          (floodeval._compare, {"floodeval": floodeval})):
        found = doctest.testmod(module, extraglobs=globs or {}, optionflags=doctest.ELLIPSIS)
        assert found.failed == 0 and found.attempted > 0
