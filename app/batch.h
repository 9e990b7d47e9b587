// floodeval --batch OUTDIR DECK...: every deck run as a plain run
// `floodeval DECK OUTDIR/<stem>.report` would run it, several at once,
// each deck opened for reading only (so a deck that may not be written
// to is run all the same) and read block by block as its run reads it.
// OUTDIR then holds each report (and the exports asked for, named after
// the deck), runs.csv (each deck's status and its ending on one line)
// and summary.csv (the CSV tables of all decks in one), the decks in the
// order they were given; both tables are written whole. With
// --compare-with ARCHIVE each report is also compared with the archived
// report of its stem, and a report that differs gets
// OUTDIR/<stem>.compare.txt.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace floodeval::app {

// The part of a deck's name its outputs are named after: the last part of
// the name, without its last extension ("decks/ab.dat" -> "ab").
std::string deck_stem(const std::string& deck);

// 0 when every deck ran to its stop, 1 when any did not (or the batch was
// interrupted), 2 for a usage error (a deck among the files the batch
// writes, a folder another batch is writing), found before anything is
// written.
int batch_command(const Options& options);

}  // namespace floodeval::app
