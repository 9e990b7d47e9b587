"""The shared library inside the package, and the calls of its C interface.

Every call goes through ctypes' ``CDLL``, which lets go of the GIL for the
length of the call: runs on several Python threads go on at once.
"""

from __future__ import annotations

import ctypes
import os
from typing import NamedTuple, Optional

# What a run makes (floodeval_output's `which`).
REPORT = 1
STDOUT = 2
STDERR = 4
JSON = 8
CSV = 16
HTML = 32
ENDING = 64

INTERNAL_ERROR = -1

_LIBRARY_NAME = "libfloodeval.so"


class _Options(ctypes.Structure):
    _fields_ = [
        ("deck_name", ctypes.c_char_p),
        ("report_name", ctypes.c_char_p),
        ("outputs", ctypes.c_uint),
    ]


def _load() -> ctypes.CDLL:
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), _LIBRARY_NAME)
    try:
        lib = ctypes.CDLL(path)
    except OSError as e:
        raise ImportError(f"floodeval: the package's library {_LIBRARY_NAME} cannot be loaded: {e}") from e
    handle = ctypes.c_void_p
    lib.floodeval_version.argtypes = []
    lib.floodeval_version.restype = ctypes.c_char_p
    lib.floodeval_run_deck.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_Options)]
    lib.floodeval_run_deck.restype = handle
    lib.floodeval_check_deck.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
    lib.floodeval_check_deck.restype = handle
    lib.floodeval_status.argtypes = [handle]
    lib.floodeval_status.restype = ctypes.c_int
    lib.floodeval_output.argtypes = [handle, ctypes.c_uint, ctypes.POINTER(ctypes.c_size_t)]
    lib.floodeval_output.restype = ctypes.c_void_p
    lib.floodeval_free.argtypes = [handle]
    lib.floodeval_free.restype = None
    return lib


_lib = _load()


def version() -> str:
    """The library's version, which is the package's."""
    return _lib.floodeval_version().decode("ascii")


class Outputs(NamedTuple):
    """What one call of the library gave: the status and the outputs asked
    for, each None when the run did not make it."""

    status: int
    report: Optional[bytes]
    stdout: bytes
    stderr: bytes
    ending: bytes
    json: Optional[bytes]
    html: Optional[bytes]


def _output(run: int, which: int) -> Optional[bytes]:
    size = ctypes.c_size_t()
    at = _lib.floodeval_output(run, which, ctypes.byref(size))
    if at is None:
        return None
    return ctypes.string_at(at, size.value)


def _collect(run: Optional[int]) -> Outputs:
    if run is None:
        raise MemoryError("floodeval: the library ran out of memory")
    try:
        return Outputs(
            status=_lib.floodeval_status(run),
            report=_output(run, REPORT),
            stdout=_output(run, STDOUT) or b"",
            stderr=_output(run, STDERR) or b"",
            ending=_output(run, ENDING) or b"",
            json=_output(run, JSON),
            html=_output(run, HTML),
        )
    finally:
        _lib.floodeval_free(run)


def run_deck(deck: bytes, deck_name: bytes, report_name: bytes, outputs: int) -> Outputs:
    options = _Options(deck_name, report_name, outputs)
    return _collect(_lib.floodeval_run_deck(deck, len(deck), ctypes.byref(options)))


def check_deck(deck: bytes, deck_name: bytes) -> Outputs:
    return _collect(_lib.floodeval_check_deck(deck, len(deck), deck_name))
