// A deck's cases packed for a batch's workbook and unpacked again, in
// pieces cut anywhere: every case's view gives the values the run's own
// tables give, bit for bit; bytes that are not whole records are told.
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/exports/run_exports.h"
#include "analysis/exports/workbook_rows.h"
#include "analysis/model/run.h"
#include "tests/file_contents.h"

namespace floodeval::analysis {
namespace {

namespace fs = std::filesystem;

// What the workbook reads of a case, as bits.
std::vector<std::uint64_t> values_of(const CaseView& c) {
  // The case is laid out as one flat list in a fixed order: counts and flags, title, points,
  // levels, economic values, years. Two views compare equal only when the lists match in length
  // and in each slot.
  std::vector<std::uint64_t> v;
  // Comparing bit patterns instead of floats lets a NaN equal the same NaN and keeps -0 apart from
  // +0. For example, 1.0f goes in as 0x3f800000, widened to 64 bits.
  const auto real = [&](float x) { v.push_back(std::bit_cast<std::uint32_t>(x)); };
  const CaseProgress& p = c.progress();
  // The braces turn the flags into int, because a braced list in a range-for needs one element
  // type.
  for (const int n : {p.number, p.points, p.levels, p.years, int{p.damage}, int{p.economic_card}, int{p.crf},
                      int{p.ratio_sum}, int{p.alpha}, int{p.total_value}, int{p.complete}}) {
    v.push_back(static_cast<std::uint64_t>(n));
  }
  // Going through unsigned char keeps a byte above 0x7f from being sign-extended: 0xc3 goes in as
  // 195.
  for (const char ch : c.title()) v.push_back(static_cast<unsigned char>(ch));
  real(c.SUMBEFORE());
  // Points count from 1 up to and including points(), so a case with none adds nothing here.
  for (int j = 1; j <= c.points(); ++j) {
    for (const float x : {c.FREQ(j), c.DMG(j), c.AVGDMG(j), c.DISFREQ(j), c.BEFORE(j)}) real(x);
  }
  for (int k = 1; k <= c.levels(); ++k) {
    v.push_back(static_cast<std::uint64_t>(c.YEARS(k)));
    for (const float x : {c.SUMRESID(k), c.REDPV(k), c.REDTV(k)}) real(x);
  }
  // These values are read only for a case with an economic card; the flag itself is already in the
  // list, so two cases that differ in it cannot compare equal.
  if (p.economic_card) {
    for (const float x : {c.G(), c.I(), c.CRF(), c.SUMRATIO(), c.ALPHA()}) real(x);
    v.push_back(static_cast<std::uint64_t>(c.N()));
  }
  for (int n = 1; n <= p.years; ++n) {
    for (const float x : {c.GROW(n), c.DISC(n), c.RATIO(n)}) real(x);
  }
  return v;
}

class Bytes final : public ExportSink {
 public:
  void put(std::string_view text) override { bytes += text; }
  std::string bytes;
};

// The view is turned into plain values inside the call, so nothing here depends on how long the
// reader keeps the view usable.
struct Unpacked final : WorkbookRowsTarget {
  void begin_deck(std::string_view deck) override { decks.emplace_back(deck); }
  void write_case(const CaseView& c) override { cases.push_back(values_of(c)); }
  std::vector<std::string> decks;
  std::vector<std::vector<std::uint64_t>> cases;
};

TEST(WorkbookRows, UnpackTheRunsOwnValuesWhereverThePiecesAreCut) {
  // Several cases, one cut short, an overflow, a case of the damage
  // section alone, and a deck of no case.
  for (const char* name : {"exports_several_cases", "exports_deck_ends_mid_case", "exports_factor_overflow",
                           "damage_report_only", "end_card_only"}) {
    SCOPED_TRACE(name);
    RunTables kept;
    Bytes packed;
    RunRequest request;
    const std::string deck = testing_files::file_contents(fs::path(FLOODEVAL_GOLDEN_DIR) / name / "files" / "deck.dat");
    request.deck_bytes = deck;
    request.report_in_memory = true;
    // The kept tables and the packed bytes come from the same run, so expected and unpacked values
    // share one calculation.
    request.tables = &kept;
    request.exports.push_back({ExportKind::workbook_rows, &packed, "decks/one.dat"});
    (void)run_deck(request);
    std::vector<std::vector<std::uint64_t>> expected;
    kept.each_case([&](const CaseView& c) { expected.push_back(values_of(c)); });

    // Pieces of one byte split every value longer than a byte, 7 falls out of step with four-byte
    // values, and size + 1 hands everything over at once. The + 1 also keeps the step above zero.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, packed.bytes.size() + 1}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      Unpacked got;
      WorkbookRowsReader reader(got);
      // substr shortens the last piece to what is left: 10 bytes in pieces of 7 go in as 7 and 3.
      for (std::size_t at = 0; at < packed.bytes.size(); at += piece) {
        reader.put(std::string_view(packed.bytes).substr(at, piece));
      }
      EXPECT_TRUE(reader.whole());
      EXPECT_EQ(got.decks, std::vector<std::string>{"decks/one.dat"});
      EXPECT_EQ(got.cases, expected);
    }
  }
}

TEST(WorkbookRows, BytesThatAreNotWholeRecordsAreTold) {
  RunTables kept;
  Bytes packed;
  RunRequest request;
  const std::string deck =
      testing_files::file_contents(fs::path(FLOODEVAL_GOLDEN_DIR) / "exports_several_cases" / "files" / "deck.dat");
  request.deck_bytes = deck;
  request.report_in_memory = true;
  request.exports.push_back({ExportKind::workbook_rows, &packed, "d"});
  (void)run_deck(request);
  // This guards the edits below: size() - 3 would wrap round on a shorter string, and unknown[0]
  // needs a byte to change.
  ASSERT_GT(packed.bytes.size(), 10u);
  struct Case {
    const char* what;
    std::string bytes;
    bool cases_before;  // whole cases come before the fault
  };
  std::string unknown = packed.bytes;
  unknown[0] = 'X';
  // A case's record too short for the case it begins.
  std::string short_case = "C";
  const std::uint32_t three = 3;
  // Eight bytes in all: the letter, a four-byte 3 in the machine's own byte order, and three
  // bytes. The count agrees with what follows it, so what is wrong is the content and not a
  // missing tail.
  short_case.append(reinterpret_cast<const char*>(&three), sizeof three).append("abc");
  const Case cases[] = {
      {"cut short", packed.bytes.substr(0, packed.bytes.size() - 3), true},
      {"a record of no kind", unknown, false},
      {"a case's record too short", short_case, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Unpacked got;
    WorkbookRowsReader reader(got);
    reader.put(c.bytes);
    EXPECT_FALSE(reader.whole());
    // Cases read before the fault have already reached the target and stay there; a fault in the
    // first record leaves it with none.
    EXPECT_EQ(!got.cases.empty(), c.cases_before);
  }
}

}  // namespace
}  // namespace floodeval::analysis
