// A file unit's output on each of its paths: the synchronous path, the
// pipeline, and the pipeline's threads refused (the run stays
// synchronous). Every path gives the same file, status and report; a
// failure stops the run within a bounded number of statements.
#include "recordio/file_output.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/command_line.h"
#include "platform/threads.h"
#include "runtime/termination.h"

namespace floodeval::recordio {
namespace {

constexpr FormatProgram integer_row = format("(I5)");
constexpr FormatProgram three_reals = format("(3F8.2)");
// Thirty integers: more elements than a queued statement holds.
constexpr FormatProgram long_row = format("(30I3)");

enum class Path { synchronous, pipeline, refused };

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The report file as the first argument, so that the first unit
// connected, unit 2 here, is connected to it. The pipeline is taken from
// the first statement on, or never.
void connect_report_to(std::string& path, Path taken) {
  static char program[] = "floodeval";
  static char* argv[] = {program, nullptr, nullptr};
  argv[1] = path.data();
  platform::set_arguments(2, argv);
  set_pipeline_rule(taken == Path::synchronous ? PipelineRule{INT_MAX, 0, 0} : PipelineRule{1, INT_MIN, 0});
  platform::refuse_thread_starts(taken == Path::refused);
  set_up_units();
}

class FileOutputPaths : public ::testing::TestWithParam<Path> {
 protected:
  std::string path_for(const char* name) {
    std::string path = ::testing::TempDir() + name + std::to_string(static_cast<int>(GetParam()));
    std::remove(path.c_str());
    return path;
  }
};

// More than a block of records, more statements than wake the forming
// thread, and every tenth statement one too long to be queued.
[[noreturn]] void write_many_rows(std::string& path, Path taken) {
  connect_report_to(path, taken);
  std::int32_t thirty[30];
  for (std::int32_t i = 0; i < 3000; ++i) {
    write_statement(2, integer_row, {value(i)});
    const float reals[] = {static_cast<float>(i), 0.5f, -1.25f};
    write_statement(2, three_reals, {values(reals, 3)});
    if (i % 10 == 0) {
      for (std::int32_t k = 0; k < 30; ++k) thirty[k] = (i + k) % 1000;
      write_statement(2, long_row, {values(thirty, 30)});
    }
  }
  runtime::normal_stop();
}

std::string many_rows_expected() {
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // F8.2 shows no leading zero: 0 is "     .00".
    char line[64];
    std::snprintf(line, sizeof line, "%5d\r\n%5s.00     .50   -1.25\r\n", i, i == 0 ? "" : std::to_string(i).c_str());
    expected += line;
    if (i % 10 == 0) {
      for (int k = 0; k < 30; ++k) {
        std::snprintf(line, sizeof line, "%3d", (i + k) % 1000);
        expected += line;
      }
      expected += "\r\n";
    }
  }
  return expected;
}

TEST_P(FileOutputPaths, RecordsLeaveInOrderAndStatusIsZero) {
  std::string path = path_for("file_output_order");
  EXPECT_EXIT(write_many_rows(path, GetParam()), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(contents(path), many_rows_expected());
  std::remove(path.c_str());
}

[[noreturn]] void write_a_refused_row(std::string& path, Path taken) {
  connect_report_to(path, taken);
  const std::int32_t one = 1;
  const float real = 2;
  write_statement(2, integer_row, {value(one)});
  // A real for I5: refused where it is formed.
  write_statement(2, integer_row, {value(real)});
  // Behind the refused statement: never formed.
  write_statement(2, integer_row, {value(one)});
  runtime::normal_stop();
}

TEST_P(FileOutputPaths, AStatementErrorKeepsTheRecordsBeforeIt) {
  std::string path = path_for("file_output_mismatch");
  EXPECT_EXIT(write_a_refused_row(path, GetParam()), ::testing::ExitedWithCode(1),
      "^\r\nrun-time error F6206: WRITE\\(.*file_output_mismatch.\\)\r\n"
      "- E, F, D or G edit descriptor expected for REAL\r\n$");
  EXPECT_EQ(contents(path), "    1\r\n");
  std::remove(path.c_str());
}

// A file-size limit is a POSIX resource limit; Windows has none to set.
#ifndef _WIN32
// The file may grow to 64 blocks; the statements made before the run
// ended are counted into `count_path`.
constexpr rlim_t file_limit = 64 * 1024;
std::string count_path;
std::int32_t statements_made = 0;

void record_count(int status) {
  if (FILE* f = std::fopen(count_path.c_str(), "w")) {
    std::fprintf(f, "%d", statements_made);
    std::fclose(f);
  }
  _exit(status);
}

[[noreturn]] void write_past_a_full_file(std::string& path, Path taken) {
  const rlimit limit{file_limit, file_limit};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
  runtime::set_run_end_hook(record_count);
  connect_report_to(path, taken);
  for (statements_made = 0; statements_made < 1000000; ++statements_made) {
    write_statement(2, integer_row, {value(statements_made)});
  }
  runtime::normal_stop();
}

TEST_P(FileOutputPaths, AFullFileStopsTheRunAtOnce) {
  std::string path = path_for("file_output_full");
  count_path = path + ".count";
  EXPECT_EXIT(write_past_a_full_file(path, GetParam()), ::testing::ExitedWithCode(1),
      "^\r\nrun-time error F6422: WRITE\\(.*file_output_full.\\)\r\n- no space left on device\r\n$");
  // Every block that fitted is in, and nothing after them.
  const std::string written = contents(path);
  ASSERT_EQ(written.size(), file_limit);
  std::string expected;
  for (int i = 0; expected.size() < file_limit; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "%5d\r\n", i);
    expected += line;
  }
  EXPECT_EQ(written, expected.substr(0, file_limit));
  // 9363 rows fill the file; the pipeline may be ahead by what its rings
  // hold (128 blocks, 2048 statements of this size) and by the two blocks
  // outside them (the one the writer is writing and the one the former is
  // filling), never by the rest of the run.
  const int made = std::stoi(contents(count_path));
  EXPECT_GE(made, 9362);
  EXPECT_LT(made, 9363 + (128 + 2) * 1024 / 7 + 2048 + 16);
  std::remove(path.c_str());
  std::remove(count_path.c_str());
}

#endif

TEST(PipelineRule, ARegularFileAndTwoIdleProcessorsOfThree) {
  const PipelineRule rule;  // the run's own
  struct Case {
    bool regular_file;
    int processors;
    int others_running;
    bool pays;
  };
  const Case cases[] = {
      {true, 3, 0, true},   {true, 3, 1, true},    {true, 64, 40, true},
      {true, 3, 2, false},  {true, 15, 14, false}, {true, 15, 30, false},  // busy with other runs
      {true, 2, 0, false},  {true, 1, 0, false},                            // too few processors
      {false, 64, 0, false},                                                // a device or a pipe
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pipeline_pays(rule, c.regular_file, c.processors, c.others_running), c.pays)
        << "regular " << c.regular_file << ", processors " << c.processors << ", others " << c.others_running;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, FileOutputPaths,
                         ::testing::Values(Path::synchronous, Path::pipeline, Path::refused),
                         [](const ::testing::TestParamInfo<Path>& path) {
                           switch (path.param) {
                             case Path::synchronous: return "Synchronous";
                             case Path::pipeline: return "Pipeline";
                             default: return "ThreadsRefused";
                           }
                         });

}  // namespace
}  // namespace floodeval::recordio
