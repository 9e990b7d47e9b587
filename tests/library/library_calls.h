// The C interface's calls as the library's tests make them: a run's handle
// freed on leaving, its outputs as strings, its tables' columns by name,
// and the decks of the whole-program cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "floodeval.h"
#include "tests/file_contents.h"

namespace floodeval::testing_library {

using RunHandle = std::unique_ptr<floodeval_run, decltype(&floodeval_free)>;

inline RunHandle run_deck(const std::string& deck, unsigned outputs, const char* name = "deck.dat") {
  floodeval_options options = FLOODEVAL_OPTIONS_INIT;
  options.deck_name = name;
  options.outputs = outputs;
  return RunHandle(floodeval_run_deck(deck.data(), deck.size(), &options), floodeval_free);
}

inline std::string output(const floodeval_run* run, unsigned which) {
  std::size_t size = 0;
  const char* bytes = floodeval_output(run, which, &size);
  return bytes != nullptr ? std::string(bytes, size) : std::string();
}
inline std::string output(const RunHandle& run, unsigned which) { return output(run.get(), which); }

// One table of a run, its columns looked up by name.
class Table {
 public:
  Table(const floodeval_run* run, int table) { rows_ = floodeval_table(run, table, &columns_, &count_); }
  Table(const RunHandle& run, int table) : Table(run.get(), table) {}
  std::size_t rows() const { return rows_; }
  std::size_t count() const { return count_; }
  const floodeval_column* columns() const { return columns_; }

  std::int32_t integer(const char* name, std::size_t row) const {
    return static_cast<const std::int32_t*>(column(name, FLOODEVAL_INT32))[row];
  }
  std::int64_t integer64(const char* name, std::size_t row) const {
    return static_cast<const std::int64_t*>(column(name, FLOODEVAL_INT64))[row];
  }
  float real(const char* name, std::size_t row) const {
    return static_cast<const float*>(column(name, FLOODEVAL_FLOAT32))[row];
  }
  double real64(const char* name, std::size_t row) const {
    return static_cast<const double*>(column(name, FLOODEVAL_FLOAT64))[row];
  }
  std::string text(const char* name, std::size_t row) const {
    return static_cast<const char* const*>(column(name, FLOODEVAL_TEXT))[row];
  }

 private:
  const void* column(const char* name, int type) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (std::strcmp(columns_[i].name, name) == 0 && columns_[i].type == type) return columns_[i].values;
    }
    // Ends the test: there is no value to read.
    throw std::runtime_error(std::string("no column ") + name + " of type " + std::to_string(type));
  }

  const floodeval_column* columns_ = nullptr;
  std::size_t count_ = 0;
  std::size_t rows_ = 0;
};

struct GoldenDeck {
  std::filesystem::path folder;
  std::string deck;
};

// Every deck of the whole-program cases: the first of its run's arguments
// that names a file of the case.
inline std::vector<GoldenDeck> golden_decks() {
  namespace fs = std::filesystem;
  using testing_files::file_contents;
  std::vector<GoldenDeck> decks;
  for (const fs::directory_entry& entry : fs::directory_iterator(FLOODEVAL_GOLDEN_DIR)) {
    std::istringstream args(file_contents(entry.path() / "args"));
    for (std::string arg; std::getline(args, arg);) {
      if (arg.empty() || arg.starts_with('-') || !fs::is_regular_file(entry.path() / "files" / arg)) continue;
      decks.push_back({entry.path(), file_contents(entry.path() / "files" / arg)});
      break;
    }
  }
  return decks;
}

}  // namespace floodeval::testing_library
