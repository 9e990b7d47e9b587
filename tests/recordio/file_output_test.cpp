// A file unit's output with its blocks gathered into larger writes and
// with each block written as it fills: both give the same files, status
// and report, however the writes fail.
#include "recordio/file_output.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/termination.h"

namespace floodeval::recordio {
namespace {

constexpr FormatProgram integer_row = format("(I5)");
constexpr FormatProgram three_reals = format("(3F8.2)");
constexpr FormatProgram long_row = format("(30I3)");
constexpr FormatProgram ten_integers = format("(10I5)");
// A record of the longest a layout makes, written by its compiled plan.
constexpr FormatProgram widest_row = format("(64I8)");
static_assert(widest_row.plan.usable);

enum class Blocks { gathered, one_by_one };

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A unit table whose first units connected, 2 and then 3 here, reach the
// report files, with the console's streams in memory.
struct Reports {
  Reports(const std::string& first, const std::string* second, Blocks blocks) {
    UnitSources sources;
    sources.file_names = {first};
    if (second != nullptr) sources.file_names.push_back(*second);
    sources.standard_output = &standard_output;
    sources.standard_error = &standard_error;
    sources.console = &console;
    sources.console_is_the_process = false;
    sources.gather_blocks = blocks == Blocks::gathered;
    units = std::make_unique<UnitTable>(sources);
  }
  MemoryOutput standard_output;
  MemoryOutput standard_error;
  MemoryInput console;
  std::unique_ptr<UnitTable> units;
};

struct Outcome {
  int status = 0;
  std::string errors;  // the reports on standard error
};

// The statements, then the run end as a run carries it out: the output
// gathered is written out before a report, an ending's report is written,
// every unit is closed, and an error there is a second ending.
template <class Statements>
Outcome run(Reports& reports, Statements statements) {
  UnitTable& units = *reports.units;
  Outcome outcome;
  const auto report = [&](runtime::Ending ending) {
    try {
      units.settle();
    } catch (const runtime::Ending& earlier) {
      ending = earlier;
    }
    outcome.errors += runtime::report_text(ending, units.context, units.report_name);
    outcome.status = runtime::ending_status(ending);
  };
  try {
    statements(units);
    units.settle();
  } catch (const runtime::Ending& ending) {
    report(ending);
  }
  for (bool closed = false; !closed;) {
    try {
      units.close_all_units();
      closed = true;
    } catch (const runtime::Ending& ending) {
      report(ending);
    }
  }
  return outcome;
}

std::string temp_path(const std::string& name, Blocks blocks) {
  std::string path = ::testing::TempDir() + name + (blocks == Blocks::gathered ? "-gathered" : "-one-by-one");
  std::remove(path.c_str());
  return path;
}

class FileOutputBlocks : public ::testing::TestWithParam<Blocks> {};

// Many blocks of records of four lengths, past several gathered writes,
// the longest across block ends and past the last block gathered.
Outcome write_many_rows(const std::string& path, Blocks blocks) {
  Reports reports(path, nullptr, blocks);
  return run(reports, [](UnitTable& units) {
    std::int32_t thirty[30];
    std::int32_t sixty_four[64];
    for (std::int32_t i = 0; i < 6000; ++i) {
      write_statement(units, 2, integer_row, {value(i)});
      const float reals[] = {static_cast<float>(i), 0.5f, -1.25f};
      write_statement(units, 2, three_reals, {values(reals, 3)});
      if (i % 10 == 0) {
        for (std::int32_t k = 0; k < 30; ++k) thirty[k] = (i + k) % 1000;
        write_statement(units, 2, long_row, {values(thirty, 30)});
      }
      if (i % 7 == 3) {
        for (std::int32_t k = 0; k < 64; ++k) sixty_four[k] = i * 64 + k;
        write_statement<widest_row>(units, 2, run_of(sixty_four, 64));
      }
    }
  });
}

std::string many_rows_expected() {
  std::string expected;
  for (int i = 0; i < 6000; ++i) {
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
    if (i % 7 == 3) {
      for (int k = 0; k < 64; ++k) {
        std::snprintf(line, sizeof line, "%8d", i * 64 + k);
        expected += line;
      }
      expected += "\r\n";
    }
  }
  return expected;
}

TEST_P(FileOutputBlocks, RecordsLeaveInOrderAndStatusIsZero) {
  std::string path = temp_path("file_output_order", GetParam());
  const Outcome outcome = write_many_rows(path, GetParam());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  const std::string expected = many_rows_expected();
  ASSERT_GT(expected.size(), 3u * block_size * gathered_blocks);
  EXPECT_EQ(contents(path), expected);
  std::remove(path.c_str());
}

Outcome write_a_refused_row(const std::string& path, Blocks blocks) {
  Reports reports(path, nullptr, blocks);
  return run(reports, [](UnitTable& units) {
    const std::int32_t one = 1;
    const float real = 2;
    write_statement(units, 2, integer_row, {value(one)});
    // A real for I5: refused where it is formed.
    write_statement(units, 2, integer_row, {value(real)});
    write_statement(units, 2, integer_row, {value(one)});
  });
}

TEST_P(FileOutputBlocks, AStatementErrorKeepsTheRecordsBeforeIt) {
  std::string path = temp_path("file_output_mismatch", GetParam());
  const Outcome outcome = write_a_refused_row(path, GetParam());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, "\r\nrun-time error F6206: WRITE(" + path +
                                ")\r\n- E, F, D or G edit descriptor expected for REAL\r\n");
  EXPECT_EQ(contents(path), "    1\r\n");
  std::remove(path.c_str());
}

// A file-size limit is a POSIX resource limit; Windows has none to set.
#ifndef _WIN32
// The statements made before the run ended.
std::int32_t statements_made = 0;

// A file-size limit for this process while it lives; the write fails
// instead of the signal ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    const rlimit limit{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

std::string rows_of_seven(std::size_t size) {
  std::string expected;
  for (int i = 0; expected.size() < size; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "%5d\r\n", i);
    expected += line;
  }
  return expected.substr(0, size);
}

// Rows of seven bytes, one a statement, to a file that may grow to
// `limit` bytes; then, with `then_mismatch`, a statement refused where it
// is formed, once the rows are past the limit.
Outcome write_past_the_limit(const std::string& path, Blocks blocks, rlim_t limit, bool then_mismatch) {
  const FileSizeLimit size_limit(limit);
  Reports reports(path, nullptr, blocks);
  return run(reports, [&](UnitTable& units) {
    const std::int32_t rows = static_cast<std::int32_t>(limit / 7 + 2 * block_size);
    for (statements_made = 0; statements_made < rows; ++statements_made) {
      write_statement(units, 2, integer_row, {value(statements_made)});
    }
    if (then_mismatch) {
      const float real = 2;
      write_statement(units, 2, integer_row, {value(real)});
    }
    for (; statements_made < 1000000; ++statements_made) {
      write_statement(units, 2, integer_row, {value(statements_made)});
    }
  });
}

// Limits of a whole number of blocks and not, inside the first gathered
// write, at its end, and past it.
TEST_P(FileOutputBlocks, AFileSizeLimitLeavesWhatBlockWritesLeave) {
  struct Case {
    rlim_t limit;
    bool then_mismatch;
  };
  const Case cases[] = {
      {1536, false}, {1536, true},           {64 * 1024, false},        {64 * 1024 + 512, false},
      {65 * 1024 + 100, true}, {130 * 1024 + 7, false}, {200 * 1024, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + (c.then_mismatch ? ", then a refused statement" : ""));
    std::string path = temp_path("file_output_limit", GetParam());
    const Outcome outcome = write_past_the_limit(path, GetParam(), c.limit, c.then_mismatch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "\r\nrun-time error F6422: WRITE(" + path + ")\r\n- no space left on device\r\n");
    // Every byte the limit lets in, the part of the block that met it
    // included, and nothing after.
    EXPECT_EQ(contents(path), rows_of_seven(c.limit));
    // Block by block the run ends at the statement that fills the block
    // that fails; gathered, no later than the gathered write after it.
    const int first_over = static_cast<int>((c.limit / block_size + 1) * block_size / 7);
    const int made = statements_made;
    EXPECT_GE(made, first_over - 1);
    if (GetParam() == Blocks::one_by_one) {
      EXPECT_LE(made, first_over);
    } else {
      EXPECT_LE(made, first_over + gathered_blocks * block_size / 7 + 1);
    }
    std::remove(path.c_str());
  }
}

// Two reports written in turn, one with rows ten times as long as the
// other's: that one meets the limit while the other still has its blocks
// coming. Both files must end as block writes leave them: the other's
// blocks gathered behind the failure are never written, and its last part
// block is written at the close as it stood then.
Outcome write_two_reports(const std::string& first, const std::string& second, Blocks blocks, bool long_first) {
  const FileSizeLimit size_limit(20 * 1024 + 300);
  Reports reports(first, &second, blocks);
  return run(reports, [long_first](UnitTable& units) {
    std::int32_t ten[10];
    for (statements_made = 0; statements_made < 1000000; ++statements_made) {
      for (std::int32_t k = 0; k < 10; ++k) ten[k] = statements_made;
      for (int unit : {2, 3}) {
        if ((unit == 2) == long_first) {
          write_statement(units, unit, ten_integers, {values(ten, 10)});
        } else {
          write_statement(units, unit, integer_row, {value(statements_made)});
        }
      }
    }
  });
}

TEST(FileOutput, TwoReportsEndAsBlockWritesLeaveThem) {
  for (bool long_first : {true, false}) {
    SCOPED_TRACE(long_first ? "the first with the long rows" : "the second with the long rows");
    std::string files[2][2];
    for (Blocks blocks : {Blocks::gathered, Blocks::one_by_one}) {
      std::string first = temp_path("file_output_first", blocks);
      std::string second = temp_path("file_output_second", blocks);
      const Outcome outcome = write_two_reports(first, second, blocks, long_first);
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.errors, "\r\nrun-time error F6422: WRITE(" + (long_first ? first : second) +
                                    ")\r\n- no space left on device\r\n");
      files[static_cast<int>(blocks)][0] = contents(first);
      files[static_cast<int>(blocks)][1] = contents(second);
      std::remove(first.c_str());
      std::remove(second.c_str());
    }
    const int full = long_first ? 0 : 1;
    EXPECT_EQ(files[0][full].size(), 20u * 1024 + 300);
    EXPECT_EQ(files[0][full], files[1][full]);
    // The other report: its blocks and its part block as they stood when
    // the long one's block failed.
    const int other = 1 - full;
    EXPECT_EQ(files[1][other], rows_of_seven(files[1][other].size()));
    EXPECT_GT(files[1][other].size(), 2u * block_size);
    EXPECT_EQ(files[0][other], files[1][other]);
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Ways, FileOutputBlocks, ::testing::Values(Blocks::gathered, Blocks::one_by_one),
                         [](const ::testing::TestParamInfo<Blocks>& blocks) {
                           return blocks.param == Blocks::gathered ? "Gathered" : "OneByOne";
                         });

}  // namespace
}  // namespace floodeval::recordio
