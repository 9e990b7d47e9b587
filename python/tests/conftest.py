"""What the tests share: the repository's folders and its golden cases.

The tests run against the installed package (make test-python installs the
wheel into a fresh virtual environment), never against the sources."""

from __future__ import annotations

import os
import struct
from dataclasses import dataclass
from pathlib import Path
from typing import List, Optional

import pytest

import floodeval

ROOT = Path(__file__).resolve().parents[2]
GOLDEN = ROOT / "tests" / "golden"
EXAMPLES = ROOT / "examples"

if Path(floodeval.__file__).resolve().is_relative_to(ROOT / "python"):
    raise RuntimeError("the tests must run against the installed floodeval, not python/floodeval")


def single(v: float) -> float:
    """`v` rounded to a single, widened back."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


@dataclass
class GoldenRun:
    name: str
    path: Path
    deck: bytes
    deck_name: str
    report_name: str
    report: Optional[bytes]
    stdout: bytes
    stderr: bytes
    status: int


def _names_the_same_file(a: str, b: str) -> bool:
    return a.lower() == b.lower()


# The names the record layer takes for devices, in any case and with any
# extension: a report there is the device's, not a file's.
DEVICES = {"CON", "USER", "ERR", "PRN", "LPT1", "LPT2", "LPT3", "LPT4", "COM1", "AUX", "LINE", "NUL"}


def _is_device(name: str) -> bool:
    return name.rsplit(".", 1)[0].upper() in DEVICES


def _read(path: Path) -> bytes:
    # A case leaves out a stream the program writes nothing to.
    return path.read_bytes() if path.exists() else b""


def plain_golden_runs() -> List[GoldenRun]:
    """The whole-program cases that are one plain run: a deck file and a
    report name, nothing set up, nothing typed, no device, nothing there
    before under the report's name."""
    runs = []
    for folder in sorted(GOLDEN.iterdir()):
        if not folder.is_dir() or any((folder / f).exists() for f in ("setup", "check", "stdin")):
            continue
        names = (folder / "args").read_text().splitlines()
        if len(names) != 2 or names[0].startswith("-") or "/" in names[0] or "/" in names[1]:
            continue
        files, expected = folder / "files", folder / "expected"
        if not files.is_dir():
            continue
        if any(not f.is_file() or f.is_symlink() for d in (files, expected) if d.exists() for f in d.iterdir()):
            continue
        deck = files / names[0]
        if not deck.is_file() or deck.is_symlink() or (files / names[1]).exists():
            continue
        if _is_device(names[1]) or _names_the_same_file(names[0], names[1]):
            continue
        report = expected / names[1]
        runs.append(GoldenRun(
            name=folder.name,
            path=deck,
            deck=deck.read_bytes(),
            deck_name=names[0],
            report_name=names[1],
            report=report.read_bytes() if report.exists() else None,
            stdout=_read(folder / "stdout"),
            stderr=_read(folder / "stderr"),
            status=int((folder / "status").read_text()),
        ))
    return runs


@pytest.fixture(scope="session")
def golden_runs() -> List[GoldenRun]:
    runs = plain_golden_runs()
    assert len(runs) > 30
    return runs


@pytest.fixture(scope="session")
def example_deck() -> bytes:
    return (EXAMPLES / "example.dat").read_bytes()
