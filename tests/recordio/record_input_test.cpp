// Whole records read through a unit, from a deck in memory and from a
// reader: the same records, the same line ends and the same end of the
// data as the run's read statements meet.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "recordio/statements.h"
#include "runtime/termination.h"
#include "tests/memory_units.h"

namespace floodeval::recordio {
namespace {

// Hands out the bytes as a stream does, counting the reads.
class StreamDeck final : public DeckReader {
 public:
  explicit StreamDeck(std::string_view bytes) : bytes_(bytes) {}
  platform::ReadResult read(char* buffer, std::size_t size) override {
    ++reads;
    platform::ReadResult r;
    r.count = bytes_.copy(buffer, size);
    bytes_.remove_prefix(r.count);
    r.end_of_file = bytes_.empty();
    return r;
  }
  int reads = 0;

 private:
  std::string_view bytes_;
};

struct Records {
  std::vector<std::string> texts;
  std::vector<std::size_t> lengths;
  bool ended = false;  // with F6501
};

Records read_all(UnitTable& units, std::size_t keep) {
  Records r;
  std::string text;
  for (int i = 0; i < 100; ++i) {
    try {
      r.lengths.push_back(read_record(units, 1, text, keep));
      r.texts.push_back(text);
    } catch (const runtime::Ending& e) {
      r.ended = e.kind == runtime::Ending::Kind::run_time_error &&
                e.code == static_cast<int>(runtime::RunTimeError::end_of_file);
      break;
    }
  }
  return r;
}

std::string nul(std::size_t n) { return std::string(n, '\0'); }

struct Case {
  const char* what;
  std::string deck;
  std::vector<std::string> records;
};

const Case cases[] = {
    {"two lines", "A\nB\n", {"A", "B"}},
    {"a last line without its line end", "A\nB", {"A", "B"}},
    {"CR LF and a Ctrl-Z at the end", "A\r\nB\r\n\x1A", {"A\r", "B\r"}},
    {"NUL bytes at the very end", "A\n" + nul(3), {"A"}},
    {"NUL bytes inside a block", "A\n" + nul(1000) + "B\n", {"A", nul(1000) + "B"}},
    {"NUL bytes held back at a block's end", "A\n" + std::string(1000, 'y') + nul(22) + "z\n",
     {"A", std::string(1000, 'y') + nul(22) + "z"}},
    {"a block of NUL bytes ends the data", "A\n" + nul(1024) + "B\n", {"A"}},
    {"NUL bytes held back, then a block of them", "A\n" + std::string(1000, 'y') + nul(1100) + "z\n",
     {"A", std::string(1000, 'y')}},
    {"a record longer than a block", std::string(3000, 'x') + "\nE\n", {std::string(3000, 'x'), "E"}},
    {"nothing", "", {}},
    {"a Ctrl-Z alone", "\x1A", {}},
};

TEST(ReadRecord, FromMemoryAndFromAReader) {
  for (const Case& c : cases) {
    testing_files::MemoryUnits memory(c.deck);
    const Records in_memory = read_all(*memory.units, 1u << 20);
    EXPECT_EQ(in_memory.texts, c.records) << c.what;
    EXPECT_TRUE(in_memory.ended) << c.what;

    StreamDeck stream(c.deck);
    testing_files::MemoryUnits streamed;
    streamed.deck.reader = &stream;
    const Records from_stream = read_all(*streamed.units, 1u << 20);
    EXPECT_EQ(from_stream.texts, c.records) << c.what;
    EXPECT_TRUE(from_stream.ended) << c.what;
  }
}

TEST(ReadRecord, KeepsThePartAskedForAndTellsTheLength) {
  testing_files::MemoryUnits memory(std::string(3000, 'x') + "\nABC\n");
  std::string text;
  EXPECT_EQ(read_record(*memory.units, 1, text, 10), 3000u);
  EXPECT_EQ(text, std::string(10, 'x'));
  EXPECT_EQ(read_record(*memory.units, 1, text, 10), 3u);
  EXPECT_EQ(text, "ABC");
}

// A reader is asked for one block at a time, whatever the deck's size.
TEST(ReadRecord, AReaderIsReadBlockByBlock) {
  std::string deck;
  for (int i = 0; i < 1000; ++i) deck += "0123456789\n";
  StreamDeck stream(deck);
  testing_files::MemoryUnits units;
  units.deck.reader = &stream;
  std::string text;
  for (int i = 0; i < 100; ++i) read_record(*units.units, 1, text, 80);
  EXPECT_EQ(stream.reads, 2);  // 1100 bytes: two blocks of 1024
}

// The record read whole and the read statement leave the unit at the same
// place: a statement after read_record reads the next record.
TEST(ReadRecord, AReadStatementGoesOnFromIt) {
  testing_files::MemoryUnits memory("skipped\n   42\n");
  std::string text;
  read_record(*memory.units, 1, text, 80);
  std::int32_t v = 0;
  static constexpr auto layout = format("(I5)");
  read_statement(*memory.units, 1, layout, {place(v)});
  EXPECT_EQ(v, 42);
}

}  // namespace
}  // namespace floodeval::recordio
