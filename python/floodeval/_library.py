"""The shared library inside the package, and the calls of its C interface.

Every call goes through ctypes' ``CDLL``, which lets go of the GIL for the
length of the call: runs on several Python threads go on at once.
"""

from __future__ import annotations

import ctypes
import json
import os
from typing import Any, Dict, Optional, Sequence, Tuple

# What a run makes (floodeval_output's `which`).
REPORT = 1
STDOUT = 2
STDERR = 4
JSON = 8
CSV = 16
HTML = 32
ENDING = 64
TITLES = 128
DECK = 256

INTERNAL_ERROR = -1

_LIBRARY_NAME = "libfloodeval.so"


class _Options(ctypes.Structure):
    # floodeval_options: its size first, as this package knows it.
    _fields_ = [
        ("size", ctypes.c_size_t),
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
    lib.floodeval_write_deck.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
    lib.floodeval_write_deck.restype = handle
    lib.floodeval_status.argtypes = [handle]
    lib.floodeval_status.restype = ctypes.c_int
    lib.floodeval_output.argtypes = [handle, ctypes.c_uint, ctypes.POINTER(ctypes.c_size_t)]
    lib.floodeval_output.restype = ctypes.c_void_p
    lib.floodeval_free.argtypes = [handle]
    lib.floodeval_free.restype = None
    lib.floodeval_card_layouts.argtypes = []
    lib.floodeval_card_layouts.restype = ctypes.c_char_p
    return lib


_lib = _load()


def version() -> str:
    """The library's version, which is the package's."""
    return _lib.floodeval_version().decode("ascii")


def card_layouts() -> Dict[str, Any]:
    """The cards' fields (name, first and last column, edit descriptor,
    kind), the END title and the limits, as the library reads a deck."""
    return json.loads(_lib.floodeval_card_layouts().decode("ascii"))


_free = _lib.floodeval_free
_status = _lib.floodeval_status
_output_of = _lib.floodeval_output
_run_deck = _lib.floodeval_run_deck
_string_at = ctypes.string_at


def _take(run: Optional[int], outputs: Sequence[int]) -> Tuple[int, Tuple[Optional[bytes], ...]]:
    """The status of a run the library made and the outputs asked for
    (None for one it did not make), copied out as bytes; the run is freed
    before this returns, so nothing that refers to the library's memory
    outlives the call."""
    if run is None:
        raise MemoryError("floodeval: the library ran out of memory")
    try:
        size = ctypes.c_size_t()
        at_size = ctypes.byref(size)
        taken = []
        for which in outputs:
            at = _output_of(run, which, at_size)
            taken.append(None if at is None else _string_at(at, size.value))
        return _status(run), tuple(taken)
    finally:
        _free(run)


def make_options(deck_name: bytes, report_name: bytes, outputs: int) -> _Options:
    """floodeval_options with its size set, as this package knows it."""
    return _Options(ctypes.sizeof(_Options), deck_name, report_name, outputs)


# The options of the names in use: the library only reads them, so one
# object serves every run and thread with those names.
_options: Dict[Tuple[bytes, bytes, int], _Options] = {}


def run_deck(deck: bytes, deck_name: bytes, report_name: bytes, export: int,
             outputs: Sequence[int]) -> Tuple[int, Tuple[Optional[bytes], ...]]:
    """Runs the deck with the outputs of the mask `export` made beside it;
    gives the status and the `outputs` (as _take does)."""
    key = (deck_name, report_name, export)
    options = _options.get(key)
    if options is None:
        options = make_options(deck_name, report_name, export)
        if len(_options) < 64:
            _options[key] = options
    return _take(_run_deck(deck, len(deck), ctypes.byref(options)), outputs)


def check_deck(deck: bytes, deck_name: bytes) -> Tuple[int, Optional[bytes]]:
    """Checks the deck: the status and STDOUT, its findings one a line."""
    status, (findings,) = _take(_lib.floodeval_check_deck(deck, len(deck), deck_name), (STDOUT,))
    return status, findings


def write_deck(study: bytes, study_name: bytes) -> Tuple[int, Optional[bytes], Optional[bytes]]:
    """Punches a study (JSON of the inputs) into a deck: the status, the
    deck and the reason. The status is 0 and the deck holds the cards, or
    the status is 2 and the reason (STDERR) says why."""
    status, (deck, reason) = _take(_lib.floodeval_write_deck(study, len(study), study_name), (DECK, STDERR))
    return status, deck, reason
