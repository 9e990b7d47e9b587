// The whole-program cases that are one plain run each, read from the
// golden folders: a deck file and a report name, nothing set up, nothing
// typed, with the bytes the program gave.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "recordio/file_naming.h"
#include "tests/file_contents.h"

namespace floodeval::testing_files {

// A case as the program ran it.
struct GoldenRun {
  std::string name;
  std::string deck;
  std::string deck_label;
  std::string report_label;
  bool report_expected = false;
  std::string report;
  std::string standard_output;
  std::string standard_error;
  int status = 0;
};

inline std::vector<GoldenRun> plain_golden_runs() {
  namespace fs = std::filesystem;
  std::vector<GoldenRun> runs;
  for (const fs::directory_entry& entry : fs::directory_iterator(FLOODEVAL_GOLDEN_DIR)) {
    const fs::path dir = entry.path();
    if (!fs::is_directory(dir) || fs::exists(dir / "setup") || fs::exists(dir / "check") ||
        fs::exists(dir / "stdin")) {
      continue;
    }
    std::istringstream args(file_contents(dir / "args"));
    std::vector<std::string> names;
    for (std::string line; std::getline(args, line);) names.push_back(line);
    if (names.size() != 2 || names[0].starts_with('-') || names[0].find('/') != std::string::npos ||
        names[1].find('/') != std::string::npos) {
      continue;
    }
    // Only ordinary files: a device or a link behind a name is the file
    // system's, not the run's.
    bool plain = fs::is_directory(dir / "files");
    for (const char* folder : {"files", "expected"}) {
      if (!fs::exists(dir / folder)) continue;
      for (const fs::directory_entry& f : fs::directory_iterator(dir / folder)) {
        if (!fs::is_regular_file(f.symlink_status())) plain = false;
      }
    }
    if (!plain || !fs::is_regular_file(fs::symlink_status(dir / "files" / names[0]))) continue;
    GoldenRun run;
    run.name = dir.filename().string();
    run.deck = file_contents(dir / "files" / names[0]);
    run.deck_label = names[0];
    run.report_label = names[1];
    // In memory the names are labels: cases about what names reach (a
    // device, the deck under another spelling, a report there before) are
    // the command line's.
    std::string device = names[1];
    const auto same_letters = [](char a, char b) { return std::tolower(a) == std::tolower(b); };
    if (recordio::classify_name(device) != recordio::DeviceTarget::none || fs::exists(dir / "files" / names[1]) ||
        std::ranges::equal(names[0], names[1], same_letters)) {
      continue;
    }
    const fs::path report = dir / "expected" / names[1];
    run.report_expected = fs::exists(report);
    if (run.report_expected) run.report = file_contents(report);
    run.standard_output = file_contents(dir / "stdout");
    run.standard_error = file_contents(dir / "stderr");
    run.status = std::stoi(file_contents(dir / "status"));
    runs.push_back(std::move(run));
  }
  std::sort(runs.begin(), runs.end(), [](const GoldenRun& a, const GoldenRun& b) { return a.name < b.name; });
  return runs;
}

}  // namespace floodeval::testing_files
