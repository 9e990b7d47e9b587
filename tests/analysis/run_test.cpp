// The run as a function: the golden decks run in memory, one after
// another and on several threads at once, give the bytes the program
// gives; a report file whose cut, last write or close fails ends the run
// with that failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "analysis/model/run.h"
#include "platform/file_system.h"
#include "tests/file_contents.h"
#include "tests/floating_point_modes.h"
#include "tests/golden_runs.h"

namespace floodeval::analysis {
namespace {

using testing_files::file_contents;
using testing_files::GoldenRun;
using testing_files::plain_golden_runs;

RunResult run_in_memory(const GoldenRun& golden) {
  RunRequest request;
  request.deck_bytes = golden.deck;
  request.deck_label = golden.deck_label;
  request.report_in_memory = true;
  request.report_label = golden.report_label;
  return run_deck(request);
}

// Empty when the run gave the case's bytes; otherwise what differed.
std::string differences(const GoldenRun& golden, const RunResult& result) {
  std::string out;
  if (result.status != golden.status) out += " status " + std::to_string(result.status);
  if (result.report_made != golden.report_expected || result.report != golden.report) out += " report";
  if (result.standard_output != golden.standard_output) out += " stdout";
  if (result.standard_error != golden.standard_error) out += " stderr";
  return out.empty() ? out : golden.name + ":" + out;
}

TEST(RunInMemory, EveryPlainGoldenDeckGivesTheProgramsBytes) {
  const std::vector<GoldenRun> runs = plain_golden_runs();
  ASSERT_GT(runs.size(), 30u);
  for (const GoldenRun& golden : runs) EXPECT_EQ(differences(golden, run_in_memory(golden)), "");
}

TEST(RunInMemory, RunsOneAfterAnotherKeepNothingOfTheRunBefore) {
  const std::vector<GoldenRun> runs = plain_golden_runs();
  const auto example = std::find_if(runs.begin(), runs.end(), [](const GoldenRun& r) { return r.name == "five_levels"; });
  ASSERT_NE(example, runs.end());
  for (int i = 0; i < 3; ++i) {
    const RunResult result = run_in_memory(*example);
    EXPECT_EQ(result.ending_text, "Stop - Program terminated.");
    EXPECT_EQ(differences(*example, result), "");
  }
}

TEST(RunInMemory, RunsOnSeveralThreadsAtOnceGiveTheSameBytes) {
  const std::vector<GoldenRun> runs = plain_golden_runs();
  constexpr int threads = 6;
  std::vector<std::string> found(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      // Each thread takes the cases in an order of its own.
      for (std::size_t k = 0; k < runs.size(); ++k) {
        const GoldenRun& golden = runs[(k * 7 + static_cast<std::size_t>(t) * 13) % runs.size()];
        const std::string d = differences(golden, run_in_memory(golden));
        if (!d.empty()) found[static_cast<std::size_t>(t)] += d + "\n";
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (const std::string& f : found) EXPECT_EQ(f, "");
}

struct StringSink final : ExportSink {
  std::string text;
  void put(std::string_view t) override { text += t; }
};

std::string subnormal_json() {
  StringSink json;
  RunRequest request;
  request.deck_bytes = testing_modes::subnormal_deck;
  request.report_in_memory = true;
  request.exports.push_back({ExportKind::json, &json});
  (void)run_deck(request);
  return json.text;
}

TEST(RunInMemory, TheCallersFloatingPointModesChangeNothingAndAreGivenBack) {
  const std::vector<GoldenRun> runs = plain_golden_runs();
  const std::string json = subnormal_json();
  ASSERT_NE(json.find("\"dmg\": 1e-40"), std::string::npos) << json;
  const int tried = testing_modes::under_each_callers_modes([&](const testing_modes::CallerModes& modes) {
    std::string found;
    for (const GoldenRun& golden : runs) {
      const std::string d = differences(golden, run_in_memory(golden));
      if (!d.empty()) found += d + "\n";
    }
    EXPECT_EQ(found, "") << modes.name;
    EXPECT_EQ(subnormal_json(), json) << modes.name;
  });
  EXPECT_GE(tried, 4);
}

TEST(RunInMemory, ARunThatWritesNoRecordMakesNoReport) {
  RunRequest request;
  const std::string deck = "    0\nEND\n";
  request.deck_bytes = deck;
  request.report_in_memory = true;
  const RunResult result = run_deck(request);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.report_made);
  EXPECT_EQ(result.standard_output, "Stop - Program terminated.\r\n");
}

TEST(RunInMemory, AMissingReportNameIsAskedForOnTheConsole) {
  // With no console input the answer never comes: the end of the file.
  RunRequest request;
  const std::string deck = "    0\ncase\n    1    0\n      50.0       1.0\nEND\n";
  request.deck_bytes = deck;
  const RunResult result = run_deck(request);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.standard_output, "File name missing or blank - please enter file name\r\nUNIT 2? ");
  EXPECT_EQ(result.standard_error, "\r\nrun-time error F6501: OPEN()\r\n- end of file encountered\r\n");
}

TEST(RunFaults, AFailedCutWriteOrCloseOfTheReportIsItsEnding) {
  using platform::Fault;
  // One case whose report fits in one block: its bytes leave at the close.
  const std::string deck = "    0\ncase\n    1    0\n      50.0       1.0\nEND\n";
  RunRequest whole;
  whole.deck_bytes = deck;
  whole.report_in_memory = true;
  const std::string report = run_deck(whole).report;
  ASSERT_LT(report.size(), 1024u);
  struct Case {
    Fault kind;
    int error;
    const char* context;
    const char* message;
    std::string file;  // what the report file holds afterwards
    bool stopped;      // the END card was reached
  };
  const std::string old = "an older, longer report that the new one must not be put before";
  const Case cases[] = {
      // The old report is kept whole: no record is put before its tail.
      {Fault::cut, EIO, "WRITE", "no space left on device", old, false},
      {Fault::cut, EPERM, "WRITE", "file read-only or locked against writing", old, false},
      // The records are out, but the file system lost them at the close.
      {Fault::close, EIO, "CLOSE", "no space left on device", report, true},
      {Fault::write, ENOSPC, "CLOSE", "no space left on device", "", true},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "run-fault-" + std::to_string(++number) + ".txt";
    std::ofstream(name, std::ios::binary) << old;
    RunRequest request;
    request.deck_bytes = deck;
    request.file_names = {name};
    platform::FaultInjection faults;
    faults.inject(c.kind, c.error);
    request.faults = &faults;
    const RunResult result = run_deck(request);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.standard_output, c.stopped ? "Stop - Program terminated.\r\n" : "") << name;
    EXPECT_EQ(result.standard_error,
              std::string("\r\nrun-time error ") + (c.error == EPERM ? "F6421: " : "F6422: ") + c.context + "(" +
                  name + ")\r\n- " + c.message + "\r\n")
        << name;
    EXPECT_EQ(file_contents(name), c.file) << name;
    ::unlink(name.c_str());
  }
}

TEST(RunFaults, AFaultIsMetOnlyByTheRunItIsHandedTo) {
  const std::string deck = "    0\ncase\n    1    0\n      50.0       1.0\nEND\n";
  platform::FaultInjection faults;
  faults.inject(platform::Fault::close, EIO);
  std::string statuses;
  for (const bool handed : {false, true, true}) {
    const std::string name = "run-fault-handed.txt";
    RunRequest request;
    request.deck_bytes = deck;
    request.file_names = {name};
    if (handed) request.faults = &faults;
    statuses += std::to_string(run_deck(request).status);
    ::unlink(name.c_str());
  }
  // Another run's close goes through; the fault fires once.
  EXPECT_EQ(statuses, "010");
}

}  // namespace
}  // namespace floodeval::analysis
