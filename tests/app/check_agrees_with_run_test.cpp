// The check against the program itself: example decks with a few bytes
// changed, put in, or taken out, each run by the program and checked. Where
// the run ends with an error of the deck's own (a field, the end of the
// file, a limit, the arithmetic), the check reports that error by its
// number; where the run reaches its END card, the check reports no error.
// The program is started with fork and exec, as the whole-program cases
// start it: there is no such test where those are missing.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/file_contents.h"
#include "tests/run_reports.h"

#include "analysis/deck_check.h"

namespace fs = std::filesystem;

namespace {

using floodeval::testing_files::deck_error_number;
using floodeval::testing_files::file_contents;

// Runs the program on deck.dat in `folder`; its standard error, and the
// exit status (or 1000 plus the signal).
std::pair<std::string, int> run(const fs::path& folder) {
  fs::remove(folder / "report.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(120);
    const int in = open("/dev/null", O_RDONLY);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || err < 0 || out < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execl(FLOODEVAL_BINARY, FLOODEVAL_BINARY, "deck.dat", "report.txt", static_cast<char*>(nullptr));
    _exit(122);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {file_contents(folder / "stderr.txt"), WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status)};
}

TEST(CheckAgreesWithRun, OnChangedExampleDecks) {
  std::vector<std::string> bases;
  for (const char* name : {"example.dat", "several-cases.dat", "damage-only.dat"}) {
    bases.push_back(file_contents(fs::path(FLOODEVAL_EXAMPLES_DIR) / name));
    ASSERT_FALSE(bases.back().empty()) << name;
  }
  char folder_template[] = "/tmp/floodeval-check-XXXXXX";
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const fs::path folder = folder_template;
  const std::string bytes = "0123456789 .,+-EeD#\t\r\nAZaz\x1a\xc3";
  std::mt19937 random(20261220);
  int failed_runs = 0;
  for (int round = 0; round < 300; ++round) {
    std::string deck = bases[random() % bases.size()];
    for (unsigned change = 0, changes = 1 + random() % 4; change < changes; ++change) {
      const std::size_t at = random() % (deck.size() + 1);
      const char byte = bytes[random() % bytes.size()];
      switch (random() % 3) {
        case 0: if (at < deck.size()) deck[at] = byte; break;
        case 1: deck.insert(at, 1, byte); break;
        default: if (at < deck.size()) deck.erase(at, 1); break;
      }
    }
    std::ofstream(folder / "deck.dat", std::ios::binary) << deck;
    const auto [stderr_text, status] = run(folder);
    std::string errors;
    for (const auto& f : floodeval::analysis::check_deck(deck)) {
      if (f.severity == floodeval::analysis::Severity::error) errors += floodeval::analysis::finding_line("deck.dat", f);
    }
    if (const std::string number = deck_error_number(stderr_text); !number.empty()) {
      ++failed_runs;
      EXPECT_NE(errors.find(number), std::string::npos) << "the run gave " << number << " on\n" << deck << "\n" << errors;
    } else {
      EXPECT_EQ(status, 0) << stderr_text << "\n" << deck;
      EXPECT_EQ(errors, "") << deck;
    }
  }
  // Both kinds of deck came up.
  EXPECT_GT(failed_runs, 30);
  EXPECT_LT(failed_runs, 270);
  fs::remove_all(folder);
}

}  // namespace
#endif
