// Whole records read through a unit, from a deck in memory and from a
// reader: the same records, the same line ends and the same end of the
// data as the run's read statements meet. The compiled read statements
// against the walk.
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "recordio/record_input.h"
#include "recordio/statements.h"
#include "runtime/termination.h"
#include "tests/memory_units.h"

namespace floodeval::recordio {
namespace {

// Hands out the bytes as a stream does, counting the reads.
class StreamDeck final : public DeckReader {
 public:
  // The view doesn't own its bytes, so the deck string must outlive the stream.
  explicit StreamDeck(std::string_view bytes) : bytes_(bytes) {}
  platform::ReadResult read(char* buffer, std::size_t size) override {
    ++reads;
    platform::ReadResult r;
    // Copies at most `size` bytes and adds no terminator. The count is smaller only when fewer
    // bytes are left.
    r.count = bytes_.copy(buffer, size);
    bytes_.remove_prefix(r.count);
    // Set in the same call that hands out the last bytes, so the caller can get a count above zero
    // together with the end. An empty deck gives a count of 0 and the end at the first read.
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

// Reads unit 1 until a read throws. At most `keep` bytes of each record go into its text; the
// callers here pass 1 << 20, more than the longest record (3000 bytes), to get records whole.
Records read_all(UnitTable& units, std::size_t keep) {
  Records r;
  std::string text;
  // The bound keeps a reader that never meets the end of the data from hanging the test: after 100
  // records the loop stops with `ended` still false, and the expectation on it fails.
  for (int i = 0; i < 100; ++i) {
    try {
      // When read_record throws, nothing is appended, so `lengths` and `texts` keep the same
      // number of elements.
      r.lengths.push_back(read_record(units, 1, text, keep));
      r.texts.push_back(text);
    } catch (const runtime::Ending& e) {
      // Another kind of ending, or another error code, also stops the loop but leaves `ended`
      // false, so it can't pass for a normal end of the data.
      r.ended = e.kind == runtime::Ending::Kind::run_time_error &&
                e.code == static_cast<int>(runtime::RunTimeError::end_of_file);
      break;
    }
  }
  return r;
}

// Built by count, because a string made from a plain literal would stop at its first NUL.
std::string nul(std::size_t n) { return std::string(n, '\0'); }

struct Case {
  const char* what;
  std::string deck;
  std::vector<std::string> records;
};

// Only LF ends a record, so a CR stays in its text. NUL bytes count as data when something follows
// them soon enough: 2 + 1000 + 22 bytes fill the first block of 1024 exactly, and the z in the
// next block shows that the 22 NULs belong to the record. After 1024 or more NULs in a row the
// data is over, and the B or z behind them is never returned.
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

    // Declared before the units that point to it, so it is destroyed after them.
    StreamDeck stream(c.deck);
    testing_files::MemoryUnits streamed;
    // The reader must be in place before the first read. The deck in these units starts without
    // text, so the records come from the stream.
    streamed.deck.reader = &stream;
    const Records from_stream = read_all(*streamed.units, 1u << 20);
    EXPECT_EQ(from_stream.texts, c.records) << c.what;
    EXPECT_TRUE(from_stream.ended) << c.what;
  }
}

TEST(ReadRecord, KeepsThePartAskedForAndTellsTheLength) {
  testing_files::MemoryUnits memory(std::string(3000, 'x') + "\nABC\n");
  std::string text;
  // The return value is the record's full length, 3000, though only 10 bytes are kept. The other
  // 2990 are passed over, so the next call starts at ABC and not inside the x's.
  EXPECT_EQ(read_record(*memory.units, 1, text, 10), 3000u);
  EXPECT_EQ(text, std::string(10, 'x'));
  EXPECT_EQ(read_record(*memory.units, 1, text, 10), 3u);
  EXPECT_EQ(text, "ABC");
}

// A reader is asked for one block at a time, whatever the deck's size.
TEST(ReadRecord, AReaderIsReadBlockByBlock) {
  std::string deck;
  // 11 bytes a record, 11000 in all, or nearly eleven blocks: reading ahead through the deck would
  // show in the count.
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

constexpr auto cards_option_layout = format("(I5)");

// The deck's cards between the report's records: each read takes its unit
// again as the read before left it, with the statement's context and name,
// up to the end of the deck's data; each write after a read has its own.
TEST(ReadRecord, ReadsBetweenWritesGoOnWithTheUnitReadLast) {
  testing_files::MemoryUnits memory("    1\n    2\n");
  UnitTable& units = *memory.units;
  static constexpr auto line = format(R"(("LINE"))");
  std::int32_t v = 0;
  int ended = 0;
  for (std::int32_t expected : {1, 2, 0}) {
    write_statement(units, 2, line, {});
    EXPECT_EQ(units.context, runtime::StatementContext::write);
    EXPECT_EQ(units.report_name, units.connected_name(2));
    try {
      read_statement<cards_option_layout>(units, 1, v);
      EXPECT_EQ(v, expected);
    } catch (const runtime::Ending& e) {
      ended = e.code;
    }
    EXPECT_EQ(units.context, runtime::StatementContext::read);
    EXPECT_EQ(units.report_name, units.connected_name(1));
  }
  EXPECT_EQ(ended, static_cast<int>(runtime::RunTimeError::end_of_file));
  units.close_all_units();
  EXPECT_EQ(memory.report, "LINE\r\nLINE\r\nLINE\r\n");
}

// The places of one statement, set to a pattern no field gives, so that a
// place left untouched shows.
struct Places {
  std::int32_t i[3];
  float f[3];
  Word words[25];
  // Fills the whole object, padding included, so that two runs can be compared byte by byte. The
  // cast to void* tells the compiler that overwriting a class object this way is intended.
  Places() { std::memset(static_cast<void*>(this), 0x5A, sizeof *this); }
};

// What a statement leaves: its places, the run-time error that ended it
// (0: none), and the records the unit goes on with.
struct ReadOutcome {
  // The raw bytes of Places, not its values: a zero and a negative zero differ here, and a NaN
  // equals itself when its bits are the same.
  std::string places;
  int error = 0;
  // Stays empty when the statement ended in an error; the unit isn't read any further then.
  std::vector<std::string> after;
  bool operator==(const ReadOutcome&) const = default;
};

// Found by GoogleTest through the type's namespace. The places are printed as an escaped string,
// since they hold arbitrary bytes.
void PrintTo(const ReadOutcome& outcome, std::ostream* out) {
  *out << "error " << outcome.error << ", places " << testing::PrintToString(outcome.places) << ", then "
       << testing::PrintToString(outcome.after);
}

using Statement = void (*)(UnitTable&, Places&);

// Runs one statement on fresh units and fresh places, so no outcome depends on an earlier one.
// `filler` must be the length of the deck's first record with its line end, or 0 when the deck
// starts with the record under test.
ReadOutcome outcome_of(const std::string& deck, std::size_t filler, Statement statement) {
  testing_files::MemoryUnits memory(deck);
  ReadOutcome out;
  Places p;
  std::string text;
  try {
    // Moves past the filler record. Keeping 0 bytes is enough, as only the unit's position
    // matters.
    if (filler > 0) read_record(*memory.units, 1, text, 0);
    statement(*memory.units, p);
  } catch (const runtime::Ending& e) {
    out.error = e.code;
  }
  // Taken after an error too: places filled before the error must match as well as those left
  // untouched.
  out.places.assign(reinterpret_cast<const char*>(&p), sizeof p);
  if (out.error == 0) out.after = read_all(*memory.units, 1u << 20).texts;
  return out;
}

constexpr auto option_layout = format("(I5)");
constexpr auto title_layout = format("(20A4)");
constexpr auto count_layout = format("(2I5)");
constexpr auto point_layout = format("(2F10.2)");
constexpr auto economic_layout = format("(2F10.0, I5)");
constexpr auto moves_layout = format("(T3, I3, 2X, F6.2, /, 1X, A3, A4)");
constexpr auto literal_layout = format(R"((I3, "AB"))");
constexpr auto group_layout = format("(I2, 2(I3, F4.1))");
constexpr auto wide_layout = format("(F7.3, I12, A2, A20)");
constexpr auto pair_layout = format("(F9.4, F12.1, I4)");
constexpr auto integers_layout = format("(I4, I7, I13, F8.0)");

// Both functions must name the same layout and the same places in the same order; otherwise a
// mismatch would come from the table and not from the reading.
struct StatementCase {
  const char* name;
  Statement compiled;
  Statement walked;
};

const StatementCase statements[] = {
    {"(I5)", [](UnitTable& u, Places& p) { read_statement<option_layout>(u, 1, p.i[0]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, option_layout, {place(p.i[0])}); }},
    {"(I5), three places: a record each",
     [](UnitTable& u, Places& p) { read_statement<option_layout>(u, 1, p.i[0], p.i[1], p.i[2]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, option_layout, {place(p.i[0]), place(p.i[1]), place(p.i[2])}); }},
    {"(20A4)", [](UnitTable& u, Places& p) { read_statement<title_layout>(u, 1, std::span<Word, 20>(p.words, 20)); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, title_layout, {places(p.words, 20)}); }},
    {"(20A4), a run of 3", [](UnitTable& u, Places& p) { read_statement<title_layout>(u, 1, std::span<Word>(p.words, 3)); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, title_layout, {places(p.words, 3)}); }},
    {"(20A4), a run of 25", [](UnitTable& u, Places& p) { read_statement<title_layout>(u, 1, std::span<Word>(p.words, 25)); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, title_layout, {places(p.words, 25)}); }},
    {"(2I5)", [](UnitTable& u, Places& p) { read_statement<count_layout>(u, 1, p.i[0], p.i[1]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, count_layout, {place(p.i[0]), place(p.i[1])}); }},
    {"(2F10.2)", [](UnitTable& u, Places& p) { read_statement<point_layout>(u, 1, p.f[0], p.f[1]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, point_layout, {place(p.f[0]), place(p.f[1])}); }},
    {"(2F10.2), one place", [](UnitTable& u, Places& p) { read_statement<point_layout>(u, 1, p.f[0]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, point_layout, {place(p.f[0])}); }},
    {"(2F10.2), none", [](UnitTable& u, Places&) { read_statement<point_layout>(u, 1); },
     [](UnitTable& u, Places&) { read_statement(u, 1, point_layout, {}); }},
    {"(2F10.0, I5)", [](UnitTable& u, Places& p) { read_statement<economic_layout>(u, 1, p.f[0], p.f[1], p.i[0]); },
     [](UnitTable& u, Places& p) {
       read_statement(u, 1, economic_layout, {place(p.f[0]), place(p.f[1]), place(p.i[0])});
     }},
    {"moves", [](UnitTable& u, Places& p) { read_statement<moves_layout>(u, 1, p.i[0], p.f[0], p.i[1], p.words[0]); },
     [](UnitTable& u, Places& p) {
       read_statement(u, 1, moves_layout, {place(p.i[0]), place(p.f[0]), place(p.i[1]), places(p.words, 1)});
     }},
    {"moves, one place", [](UnitTable& u, Places& p) { read_statement<moves_layout>(u, 1, p.i[0]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, moves_layout, {place(p.i[0])}); }},
    {"a literal", [](UnitTable& u, Places& p) { read_statement<literal_layout>(u, 1, p.i[0]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, literal_layout, {place(p.i[0])}); }},
    {"a group", [](UnitTable& u, Places& p) { read_statement<group_layout>(u, 1, p.i[0], p.i[1], p.f[0]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, group_layout, {place(p.i[0]), place(p.i[1]), place(p.f[0])}); }},
    {"(F9.4, F12.1, I4)", [](UnitTable& u, Places& p) { read_statement<pair_layout>(u, 1, p.f[0], p.f[1], p.i[0]); },
     [](UnitTable& u, Places& p) { read_statement(u, 1, pair_layout, {place(p.f[0]), place(p.f[1]), place(p.i[0])}); }},
    {"(I4, I7, I13, F8.0)",
     [](UnitTable& u, Places& p) { read_statement<integers_layout>(u, 1, p.i[0], p.i[1], p.i[2], p.f[0]); },
     [](UnitTable& u, Places& p) {
       read_statement(u, 1, integers_layout, {place(p.i[0]), place(p.i[1]), place(p.i[2]), place(p.f[0])});
     }},
    {"wide fields, reals and integers in A",
     [](UnitTable& u, Places& p) { read_statement<wide_layout>(u, 1, p.f[0], p.i[0], p.f[1], p.i[1]); },
     [](UnitTable& u, Places& p) {
       read_statement(u, 1, wide_layout, {place(p.f[0]), place(p.i[0]), place(p.f[1]), place(p.i[1])});
     }},
};

using namespace std::string_literals;

// Records in the card columns and out of them.
const std::string record_texts[] = {
    "",
    "     42.69      1.69    7",
    "    -42.69     +1.69   -7",
    "4269      -169      7    ",
    "  1.5E+2   -3.25D-1  1.5+2",
    "     0.0000001  16777216.",
    "  16777217  0.000000001 ",
    "   12",
    "12",
    "\t12\t 3.5\t\t9",
    "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5",
    "12345678901234567890123456789012",
    "0000000000000000000000123.4",
    "-0        +0.       -.0",
    "+         -         .",
    "..        1.2.3     --1",
    "1-        1+2-3     1e",
    "#FF  8#17 -#1  36#Z",
    "12,3,4,,5.5,,,",
    "abc  xyz",
    "  12x     3.5?",
    "2147483647-2147483648",
    " 2147483648",
    "99999999999999999999",
    "      1e40     1e-50",
    "3.4028236e38 3.4028235e38",
    "   999999999 1000000000",
    "  1\0 2    \0"s,
    "  12\r",
    "  12 \x1a 34",
    std::string(200, ' ') + "5",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    // Where a field of ten is read as one word of its last eight columns,
    // and just past that: eight and nine columns of number, a sign in
    // them, the point first and last, bytes beside the digits' and of
    // 0x80 and more, more digits than a single holds.
    "  12345.67 123456.78",
    "  -1234.56 -12345.67",
    "      -125     +12.5",
    "      .125      125.",
    "  99999999  16777217",
    "      12/4      1:23",
    "     \xb5""12.5     12.5\xb5",
    "  12.5    1 2.5     ",
    "        0.   0000000",
    // Where a point card's field is read with its point where its two
    // decimals put it, and beside that: a blank among the digits, a byte
    // that is not the point there, a digit or a sign after it, nothing
    // before it, the widest number the last eight columns hold.
    "   1 23.45     23 .45",
    "     42>69     42,69 ",
    "     42.6x     42.-6 ",
    "       .69      -2.69",
    "  99999.99  100000.00",
    "     00.00    0000.01",
    "   \t 12.50     12.5 ",
    // Integers of four to thirteen columns: as many digits as the last
    // four or eight columns hold and one more, a sign, a point or a blank
    // among them, nothing but blanks.
    "   9   1000 1234567890   12",
    "123412345678123456789  -12",
    "  1.  123 4567      -1  1 2 ",
    " 0000000000001         0009",
    "       .    +1       ",
    // Title cards: a full one with the record's end right after it, a tab,
    // a control byte and bytes of 0x80 and more in it, a carriage return
    // or line feed inside it, and a control byte after bytes of 0xFF.
    std::string(80, 'T'),
    std::string(39, 'T') + "\t" + std::string(40, 'T') + "tail",
    std::string(39, 'T') + "\x01\x0e\x0f" + std::string(38, '\x80'),
    std::string(33, 'T') + "\r" + std::string(50, 'T'),
    std::string(79, 'T') + "\n" + std::string(10, 'T'),
    "\xff\xff\xff\x0d\xff\xff\xff\xff" + std::string(80, 'T'),
};

// Every statement against the walk over every record: at the start of
// the deck, within a block (where a statement finds its first field's
// columns at hand) and with its fields across a block's end; followed
// by another record, or last in the deck with no line end, with a Ctrl-Z
// or with NUL bytes after it.
TEST(CompiledReadStatement, ReadsWhatTheWalkReads) {
  const std::string endings[] = {"\nNEXT\n", "", "\r\n\x1a", "\n\0\0\0"s};
  const std::size_t fillers[] = {0, 512, 1016, 1021};
  for (const std::string& record : record_texts) {
    for (const std::string& ending : endings) {
      for (std::size_t filler : fillers) {
        const std::string deck = (filler > 0 ? std::string(filler - 1, 'x') + "\n" : "") + record + ending;
        for (const StatementCase& statement : statements) {
          const ReadOutcome walked = outcome_of(deck, filler, statement.walked);
          const ReadOutcome compiled = outcome_of(deck, filler, statement.compiled);
          EXPECT_EQ(compiled, walked) << statement.name << " on " << testing::PrintToString(record + ending)
                                      << " after " << filler << " bytes, error " << compiled.error << " against "
                                      << walked.error;
        }
      }
    }
  }
}

// Random fields of w columns: blanks, then bytes of `body`.
class RandomFields {
 public:
  explicit RandomFields(std::uint64_t seed) : state_(seed) {}
  std::uint64_t below(std::uint64_t n) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return (state_ >> 33) % n;
  }
  std::string field(int w, std::string_view body) {
    std::string text(static_cast<std::size_t>(w), ' ');
    for (std::size_t i = below(static_cast<std::uint64_t>(w) + 1); i < text.size(); ++i) text[i] = body[below(body.size())];
    return text;
  }

 private:
  std::uint64_t state_;
};

// A quick way's field against the column-by-column scan of its text.
template <int w>
void expect_read_as_its_columns_are(const std::string& text, const input_detail::PlainField& quick) {
  input_detail::PlainField by_columns;
  ASSERT_TRUE(compiled_input::scan_dense_field<w>(text.data(), by_columns)) << '"' << text << '"';
  EXPECT_EQ(quick.digits, by_columns.digits) << '"' << text << '"';
  EXPECT_EQ(quick.after_point, by_columns.after_point) << '"' << text << '"';
  EXPECT_EQ(quick.negative, by_columns.negative) << '"' << text << '"';
  EXPECT_EQ(quick.taken, by_columns.taken) << '"' << text << '"';
}

// A field read as one word is one the column-by-column scan reads the
// same way, in every width each word route takes: random fields of
// blanks and then digits, points, signs and the bytes beside them, more
// or fewer than the four or eight columns of the word. The route that
// looks for a point, and the one of the integers that looks for none.
TEST(CompiledReadStatement, AFieldReadAsAWordIsReadAsItsColumnsAre) {
  constexpr std::string_view body = "0123456789012345678901234567890123456789....--+ /:\t\x80\xff";
  RandomFields fields(5);
  int words = 0;
  int digits = 0;
  int trials = 0;
  [&]<int... k>(std::integer_sequence<int, k...>) {
    const auto width = [&]<int w>() {
      for (int trial = 0; trial < 20000; ++trial, ++trials) {
        const std::string field = fields.field(w, body);
        input_detail::PlainField by_word;
        if (compiled_input::scan_field_word<w>(field.data(), by_word)) {
          ++words;
          expect_read_as_its_columns_are<w>(field, by_word);
        }
        input_detail::PlainField by_digits;
        if (compiled_input::scan_digits_word<w>(field.data(), by_digits)) {
          ++digits;
          expect_read_as_its_columns_are<w>(field, by_digits);
          EXPECT_LT(by_digits.after_point, 0) << '"' << field << '"';
        }
      }
    };
    (width.template operator()<4 + k>(), ...);
  }(std::make_integer_sequence<int, 13>());
  EXPECT_GT(words, trials / 4);  // the word takes about two in five
  EXPECT_GT(digits, trials / 8);
}

// A title card with its record's end, or a byte beside one, in every
// column: the words are those the fields one by one take.
TEST(CompiledReadStatement, ATitleReadAtOnceIsReadAsItsFieldsAre) {
  const Statement compiled = statements[2].compiled;
  const Statement walked = statements[2].walked;
  for (const char c : {'\r', '\n', '\t', '\x0e', '\x0c', '\x00'}) {
    for (std::size_t column = 0; column <= 81; ++column) {
      std::string record(84, 'T');
      record[column] = c;
      for (std::size_t filler : {std::size_t{0}, std::size_t{512}, std::size_t{960}}) {
        const std::string deck = (filler > 0 ? std::string(filler - 1, 'x') + "\n" : "") + record + "\nNEXT\n";
        EXPECT_EQ(outcome_of(deck, filler, compiled), outcome_of(deck, filler, walked))
            << "byte " << static_cast<int>(c) << " in column " << column + 1 << " after " << filler << " bytes";
      }
    }
  }
}

// A field read with its point where its decimals put it is one the
// column-by-column scan reads the same way, in every width of the word
// and every number of decimals: random fields of blanks and then digits,
// points, signs and the bytes beside them, mostly with the point there.
TEST(CompiledReadStatement, AFieldReadWithItsPointInPlaceIsReadAsItsColumnsAre) {
  constexpr std::string_view body = "01234567890123456789012345678901234567890123456789.-+ />\t\x80\xff";
  RandomFields fields(34);
  int taken = 0;
  int trials = 0;
  const auto widths = [&]<int d, int... k>(std::integer_sequence<int, k...>) {
    const auto width = [&]<int w>() {
      for (int trial = 0; trial < 5000; ++trial, ++trials) {
        std::string field = fields.field(w, body);
        if (fields.below(4) != 0) field[static_cast<std::size_t>(w - 1 - d)] = '.';
        input_detail::PlainField fixed;
        if (!compiled_input::scan_fixed_point_word<w, d>(field.data(), fixed)) continue;
        ++taken;
        expect_read_as_its_columns_are<w>(field, fixed);
      }
    };
    (width.template operator()<8 + k>(), ...);
  };
  [&]<int... d>(std::integer_sequence<int, d...>) {
    (widths.template operator()<1 + d>(std::make_integer_sequence<int, 9>()), ...);
  }(std::make_integer_sequence<int, 6>());
  EXPECT_GT(taken, trials / 20);
}

// Two fields read side by side with their points in place are read as
// each field on its own is: the pair takes a pair of fields exactly where
// the word route takes both, and gives what it gives each. Fields of
// every width and number of decimals the pair takes, in pairs of the same
// shape and of others, mostly with the point in place.
TEST(CompiledReadStatement, TwoFieldsReadSideBySideAreReadAsEachOnItsOwn) {
  constexpr std::string_view body =
      "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
      ".-+ />\t\x80\xff";
  RandomFields fields(77);
  int taken = 0;
  int trials = 0;
  const auto pair = [&]<int w1, int d1, int w2, int d2>() {
    for (int trial = 0; trial < 4000; ++trial, ++trials) {
      std::string first = fields.field(w1, body);
      std::string second = fields.field(w2, body);
      if (fields.below(5) != 0) first[static_cast<std::size_t>(w1 - 1 - d1)] = '.';
      if (fields.below(5) != 0) second[static_cast<std::size_t>(w2 - 1 - d2)] = '.';
      const std::string both = first + second;
      input_detail::PlainField a;
      input_detail::PlainField b;
      input_detail::PlainField alone_a;
      input_detail::PlainField alone_b;
      const bool paired = compiled_input::scan_fixed_point_pair<w1, d1, w2, d2>(both.data(), both.data() + w1, a, b);
      const bool each = compiled_input::scan_fixed_point_word<w1, d1>(first.data(), alone_a) &&
                        compiled_input::scan_fixed_point_word<w2, d2>(second.data(), alone_b);
      ASSERT_EQ(paired, each) << '"' << both << '"';
      if (!paired) continue;
      ++taken;
      for (const auto& [together, alone] : {std::pair{a, alone_a}, std::pair{b, alone_b}}) {
        EXPECT_EQ(together.digits, alone.digits) << '"' << both << '"';
        EXPECT_EQ(together.after_point, alone.after_point) << '"' << both << '"';
        EXPECT_EQ(together.negative, alone.negative) << '"' << both << '"';
        EXPECT_EQ(together.taken, alone.taken) << '"' << both << '"';
      }
    }
  };
  pair.template operator()<10, 2, 10, 2>();
  pair.template operator()<8, 1, 16, 6>();
  pair.template operator()<16, 6, 8, 1>();
  pair.template operator()<9, 4, 12, 1>();
  pair.template operator()<11, 3, 11, 5>();
  pair.template operator()<13, 2, 8, 2>();
  EXPECT_GT(taken, trials / 20);
}

}  // namespace
}  // namespace floodeval::recordio
