"""The shared library inside the package, and the calls of its C interface.

Every call goes through ctypes' ``CDLL``, which lets go of the GIL for the
length of the call: runs on several Python threads go on at once. What a
call makes is copied out of the library into Python's own bytes before
the library's run is freed, so nothing here refers to the library's
memory once a call has returned.
"""

from __future__ import annotations

import ctypes
import json
import os
from array import array
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Tuple

# What a run makes (floodeval_output's `which`), and the tables bit.
REPORT = 1
STDOUT = 2
STDERR = 4
JSON = 8
CSV = 16
HTML = 32
ENDING = 64
TITLES = 128
DECK = 256
TABLES = 512

# The tables (floodeval_table's `table`) and the types of their columns.
CASES, POINTS, LEVELS, RESIDUALS, ECONOMICS, YEARS, FINDINGS = range(1, 8)
INT32, FLOAT32, TEXT, INT64, FLOAT64 = 1, 2, 3, 4, 5

# The bytes of a value of each type of numbers.
_SIZES = {INT32: 4, FLOAT32: 4, INT64: 8, FLOAT64: 8}

INTERNAL_ERROR = -1
USAGE = 2

_LIBRARY_NAME = "libfloodeval.so"


class _Options(ctypes.Structure):
    # floodeval_options: its size first, as this package knows it.
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("deck_name", ctypes.c_char_p),
        ("report_name", ctypes.c_char_p),
        ("outputs", ctypes.c_uint),
    ]


class _Column(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int), ("values", ctypes.c_void_p)]


class _Study(ctypes.Structure):
    # floodeval_study: the cases' values as arrays, its size first.
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("pvopt", ctypes.c_longlong),
        ("cases", ctypes.c_size_t),
        ("titles", ctypes.POINTER(ctypes.c_char_p)),
        ("title_sizes", ctypes.POINTER(ctypes.c_size_t)),
        ("npt", ctypes.POINTER(ctypes.c_size_t)),
        ("freq", ctypes.POINTER(ctypes.c_double)),
        ("dmg", ctypes.POINTER(ctypes.c_double)),
        ("nlev", ctypes.POINTER(ctypes.c_size_t)),
        ("years", ctypes.POINTER(ctypes.c_longlong)),
        ("economics", ctypes.POINTER(ctypes.c_ubyte)),
        ("g", ctypes.POINTER(ctypes.c_double)),
        ("i", ctypes.POINTER(ctypes.c_double)),
        ("n", ctypes.POINTER(ctypes.c_longlong)),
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
    lib.floodeval_run_priced.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_Options), ctypes.c_char_p,
                                         ctypes.c_size_t, ctypes.c_char_p]
    lib.floodeval_run_priced.restype = handle
    lib.floodeval_check_deck.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
    lib.floodeval_check_deck.restype = handle
    lib.floodeval_write_deck.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
    lib.floodeval_write_deck.restype = handle
    lib.floodeval_write_study.argtypes = [ctypes.POINTER(_Study)]
    lib.floodeval_write_study.restype = handle
    lib.floodeval_status.argtypes = [handle]
    lib.floodeval_status.restype = ctypes.c_int
    lib.floodeval_message.argtypes = [handle]
    lib.floodeval_message.restype = ctypes.c_char_p
    lib.floodeval_output.argtypes = [handle, ctypes.c_uint, ctypes.POINTER(ctypes.c_size_t)]
    lib.floodeval_output.restype = ctypes.c_void_p
    lib.floodeval_table.argtypes = [handle, ctypes.c_int, ctypes.POINTER(ctypes.c_void_p),
                                    ctypes.POINTER(ctypes.c_size_t)]
    lib.floodeval_table.restype = ctypes.c_size_t
    lib.floodeval_pvopt.argtypes = [handle, ctypes.POINTER(ctypes.c_int)]
    lib.floodeval_pvopt.restype = ctypes.c_int
    lib.floodeval_free.argtypes = [handle]
    lib.floodeval_free.restype = None
    lib.floodeval_write_workbook.argtypes = [handle, ctypes.c_char_p]
    lib.floodeval_write_workbook.restype = handle
    lib.floodeval_write_batch_workbook.argtypes = [ctypes.POINTER(handle), ctypes.POINTER(ctypes.c_char_p),
                                                   ctypes.c_size_t, ctypes.c_char_p]
    lib.floodeval_write_batch_workbook.restype = handle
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
_table_of = _lib.floodeval_table
_run_deck = _lib.floodeval_run_deck
_string_at = ctypes.string_at
_byref = ctypes.byref


class Table(NamedTuple):
    """One table of a run, copied out of the library: its row count, and
    per column its name, its type (INT32, FLOAT32, FLOAT64 or TEXT) and its
    values: for numbers the 4-byte (8-byte for FLOAT64) values of the rows,
    in the machine's order (bytes), for TEXT a tuple of each row's bytes."""

    rows: int
    names: Tuple[str, ...]
    types: Tuple[int, ...]
    values: tuple


# The tables of a run, in the order of their numbers; a run asked for with
# TABLES has them all.
RUN_TABLES = (CASES, POINTS, LEVELS, RESIDUALS, ECONOMICS, YEARS)

# Each table's column names and types, as the library loaded lays them
# out (the same in every run): read from the first run that makes it.
_layouts: Dict[Tuple[int, int], Tuple[Tuple[str, ...], Tuple[int, ...]]] = {}
_COLUMN_SIZE = ctypes.sizeof(_Column)
_COLUMN_WORDS = _COLUMN_SIZE // 8  # the column's values pointer is its last word
if ctypes.sizeof(ctypes.c_void_p) != 8 or _Column.values.offset != ctypes.sizeof(_Column) - 8:
    raise ImportError("floodeval: the package runs on 64-bit systems only")


def _copy_table(run: int, table: int, texts: bool) -> Optional[Table]:
    """The table, copied: one copy per column of numbers; the text columns
    row by row, or (texts=False) left out as empty tuples. None when the
    run did not make it."""
    described = ctypes.c_void_p()
    count = ctypes.c_size_t()
    rows = _table_of(run, table, _byref(described), _byref(count))
    at = described.value
    if not at:
        return None
    n = count.value
    layout = _layouts.get((table, n))
    if layout is None:
        columns = ctypes.cast(at, ctypes.POINTER(_Column))
        layout = _layouts.setdefault((table, n), (tuple(columns[k].name.decode("ascii") for k in range(n)),
                                                  tuple(columns[k].type for k in range(n))))
    names, types = layout
    pointers = array("Q", _string_at(at, n * _COLUMN_SIZE))[_COLUMN_WORDS - 1::_COLUMN_WORDS]
    values = []
    for kind, at in zip(types, pointers):
        if kind == TEXT:
            values.append(tuple(ctypes.cast(at, ctypes.POINTER(ctypes.c_char_p))[:rows]) if texts and rows else ())
        else:
            values.append(_string_at(at, _SIZES[kind] * rows) if rows else b"")
    return Table(rows, names, types, tuple(values))


class Taken(NamedTuple):
    """What a run of the library gave, copied out of it: the status, the
    outputs asked for (None for one it did not make), the option card's
    value (None when the run did not read it or kept no tables) and the
    tables (by number) it made."""

    status: int
    message: bytes
    outputs: Tuple[Optional[bytes], ...]
    pvopt: Optional[int]
    tables: Dict[int, Table]


def take(run: Optional[int], outputs: Sequence[int], tables: Sequence[int] = (), texts: bool = True) -> Taken:
    """Everything asked for of a run the library made, copied out; the run
    is freed before this returns, so nothing that refers to the library's
    memory outlives the call. `texts` False leaves the text columns of the
    tables out (a run's titles are better taken whole from TITLES)."""
    if run is None:
        raise MemoryError("floodeval: the library ran out of memory")
    try:
        size = ctypes.c_size_t()
        at_size = ctypes.byref(size)
        taken: List[Optional[bytes]] = []
        for which in outputs:
            at = _output_of(run, which, at_size)
            taken.append(None if at is None else _string_at(at, size.value))
        made = {}
        for table in tables:
            t = _copy_table(run, table, texts)
            if t is not None:
                made[table] = t
        pvopt = ctypes.c_int()
        read = _lib.floodeval_pvopt(run, ctypes.byref(pvopt)) if tables else 0
        return Taken(_status(run), _lib.floodeval_message(run), tuple(taken), pvopt.value if read else None, made)
    finally:
        _free(run)


def make_options(deck_name: bytes, report_name: bytes, outputs: int) -> _Options:
    """floodeval_options with its size set, as this package knows it."""
    return _Options(ctypes.sizeof(_Options), deck_name, report_name, outputs)


# The options of the names in use: the library only reads them, so one
# object serves every run and thread with those names.
_options: Dict[Tuple[bytes, bytes, int], _Options] = {}


# What each level costs, as a run is priced with it: the table's bytes
# and its name (which tells CSV from JSON, and names it in messages).
Costs = Tuple[bytes, bytes]


def _run(deck: bytes, options: _Options, costs: Optional[Costs]) -> Optional[int]:
    """The library's run of the deck, priced when there are costs."""
    if costs is None:
        return _run_deck(deck, len(deck), ctypes.byref(options))
    return _lib.floodeval_run_priced(deck, len(deck), ctypes.byref(options), costs[0], len(costs[0]), costs[1])


def run_deck(deck: bytes, deck_name: bytes, report_name: bytes, export: int, outputs: Sequence[int],
             tables: Sequence[int] = (), costs: Optional[Costs] = None) -> Taken:
    """Runs the deck with the outputs of the mask `export` made beside it
    (TABLES among them for `tables`), priced with `costs` when given
    (floodeval_run_priced); gives what take() gives."""
    key = (deck_name, report_name, export)
    options = _options.get(key)
    if options is None:
        options = make_options(deck_name, report_name, export)
        if len(_options) < 64:
            _options[key] = options
    return take(_run(deck, options, costs), outputs, tables, texts=False)


def _saved(written: Optional[int]) -> None:
    """What writing a workbook gave: nothing, or the error it raises."""
    if written is None:
        raise MemoryError("floodeval: the library ran out of memory")
    try:
        status, message = _status(written), _lib.floodeval_message(written).decode("utf-8", "surrogateescape")
    finally:
        _free(written)
    if status == USAGE:
        raise ValueError(f"floodeval: {message}")
    if status != 0:
        raise OSError(f"floodeval: {message}")


def write_workbook(decks: Sequence[Tuple[bytes, bytes, bytes, Optional[Costs]]], path: bytes, batch: bool) -> None:
    """Runs each deck (its bytes, deck name, report name and the costs it is
    priced with, or None) with its tables
    and writes the workbook of the run (floodeval_write_workbook), or of
    them all as a batch named by their deck names
    (floodeval_write_batch_workbook), to `path`, whole."""
    runs: List[Optional[int]] = []
    try:
        for deck, deck_name, report_name, costs in decks:
            options = make_options(deck_name, report_name, TABLES)
            made = _run(deck, options, costs)
            if made is None:
                raise MemoryError("floodeval: the library ran out of memory")
            runs.append(made)
        if batch:
            handles = (ctypes.c_void_p * len(runs))(*runs)
            names = (ctypes.c_char_p * len(runs))(*(name for _, name, _, _ in decks))
            _saved(_lib.floodeval_write_batch_workbook(handles, names, len(runs), path))
        else:
            _saved(_lib.floodeval_write_workbook(runs[0], path))
    finally:
        for made in runs:
            _free(made)


def check_deck(deck: bytes, deck_name: bytes) -> Taken:
    """Checks the deck: the status, and the findings in FINDINGS."""
    return take(_lib.floodeval_check_deck(deck, len(deck), deck_name), (), (FINDINGS,))


def _pointer(kind, values, typecode: str = ""):
    """A pointer to an array of `kind` holding the values (kept alive by
    the pointer); NULL for none. With a typecode the values are laid out
    by the array module, at once."""
    if not values:
        return None
    if typecode:
        laid_out = array(typecode, values)
        held = (kind * len(laid_out)).from_buffer(laid_out)
    else:
        held = (kind * len(values))(*values)
    return ctypes.cast(held, ctypes.POINTER(kind))


def write_deck(study: bytes, study_name: bytes) -> Tuple[int, str]:
    """Punches a study (JSON or CSV) into a deck (floodeval_write_deck): the
    status, and the reason when it is not 0."""
    taken = take(_lib.floodeval_write_deck(study, len(study), study_name), ())
    return taken.status, taken.message.decode("utf-8", "surrogateescape")


def write_study(pvopt: int, titles: Sequence[bytes], npt: Sequence[int], freq: Sequence[float],
                dmg: Sequence[float], nlev: Sequence[int], years: Sequence[int], economics: bytes,
                g: Sequence[float], i: Sequence[float], n: Sequence[int]) -> Tuple[int, Optional[bytes], str]:
    """Punches the cases' values into a deck (floodeval_write_study): the
    status, the deck and the reason. The status is 0 and the deck holds the
    cards, or the status is 2 and the reason says why. The whole numbers
    must lie within 64 bits; `economics` holds a byte per case, not 0 for
    one with G, I and N."""
    study = _Study(
        ctypes.sizeof(_Study), pvopt, len(titles),
        _pointer(ctypes.c_char_p, titles), _pointer(ctypes.c_size_t, [len(t) for t in titles]),
        _pointer(ctypes.c_size_t, npt), _pointer(ctypes.c_double, freq, "d"), _pointer(ctypes.c_double, dmg, "d"),
        _pointer(ctypes.c_size_t, nlev), _pointer(ctypes.c_longlong, years, "q"),
        _pointer(ctypes.c_ubyte, economics, "B"),
        _pointer(ctypes.c_double, g, "d"), _pointer(ctypes.c_double, i, "d"), _pointer(ctypes.c_longlong, n, "q"))
    taken = take(_lib.floodeval_write_study(ctypes.byref(study)), (DECK,))
    return taken.status, taken.outputs[0], taken.message.decode("utf-8", "surrogateescape")
