// A unit table whose deck (unit 1) and report (unit 2) are in memory and
// whose console has nothing to read: the record layer and the
// computations tested without files.
#pragma once

#include <memory>
#include <string>

#include "recordio/unit_table.h"

namespace floodeval::testing_files {

struct MemoryUnits {
  explicit MemoryUnits(std::string deck_text = {}) : deck_bytes(std::move(deck_text)) {
    deck.label = "deck.dat";
    deck.deck = deck_bytes;
    report_file.label = "report.txt";
    report_file.report = &report;
    recordio::UnitSources sources;
    sources.memory_units[1] = &deck;
    sources.memory_units[2] = &report_file;
    sources.standard_output = &standard_output;
    sources.standard_error = &standard_error;
    sources.console = &console;
    sources.console_is_the_process = false;
    units = std::make_unique<recordio::UnitTable>(sources);
  }

  std::string deck_bytes;
  std::string report;
  recordio::MemoryFile deck;
  recordio::MemoryFile report_file;
  recordio::MemoryOutput standard_output;
  recordio::MemoryOutput standard_error;
  recordio::MemoryInput console;
  std::unique_ptr<recordio::UnitTable> units;
};

}  // namespace floodeval::testing_files
