// floodeval --write-deck STUDY DECK: a deck written from a table of cases,
// every value punched so that a run reads it back as the same single.
#pragma once

#include "app/options.h"

namespace floodeval::app {

// 0 when the deck was written (the first ten of what the deck check
// finds in it, if anything, are shown on standard error); 2 for a usage error, a study
// that cannot be read or punched, or a deck that cannot be written, and
// then no deck is written.
int write_deck_command(const Options& options);

}  // namespace floodeval::app
