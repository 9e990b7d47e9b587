// The JSON of golden runs against their reports: the document parses as
// JSON, and every real in it, edited by the report's own field editing,
// gives the digits the report shows in that place.
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recordio/output_editing.h"
#include "tests/json_document.h"

namespace floodeval::analysis {
namespace {

using testing_files::Json;
using testing_files::JsonParser;

// Binary mode keeps the "\r\n" pairs that `records` splits on. A file that cannot be opened gives
// an empty string, which the parser refuses.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Empty records are kept, so an index is the record's place in the report. A final "\r\n" adds no
// record: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> records(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Checks one real against the report's field at record `r`, columns
// `column` to `column` + w - 1, edited as Fw.d.
class Checker {
 public:
  explicit Checker(std::vector<std::string> report) : report_(std::move(report)) {}
  // `r` counts from 0, `column` from 1. A failed ASSERT leaves only this call, so the test goes on
  // with the next real, and `checked` counts just those compared. `w` must stay within the 16
  // characters of `field`.
  void real(const Json& v, std::size_t r, std::size_t column, int w, int d) {
    ASSERT_EQ(v.kind, Json::number);
    ASSERT_LT(r, report_.size());
    char field[16];
    recordio::edit_fixed(v.real(), w, d, field);
    const std::string shown = report_[r].size() >= column - 1 + static_cast<std::size_t>(w)
                                  ? report_[r].substr(column - 1, static_cast<std::size_t>(w))
                                  : "(record too short)";
    EXPECT_EQ(std::string(field, static_cast<std::size_t>(w)), shown)
        << v.text << " at record " << r + 1 << ", column " << column;
    ++checked;
  }
  // A row of F9.4 level values from column 61 on.
  void levels(const Json& list, std::size_t r) {
    // Fields start ten columns apart, at 61, 71, 81, leaving one column between them.
    for (std::size_t k = 0; k < list.items.size(); ++k) real(list.items[k], r, 61 + 10 * k, 9, 4);
  }
  int checked = 0;

 private:
  std::vector<std::string> report_;
};

class JsonDigits : public testing::TestWithParam<const char*> {};

TEST_P(JsonDigits, EveryRealGivesTheReportsDigits) {
  const std::string dir = std::string(FLOODEVAL_GOLDEN_DIR) + "/" + GetParam() + "/expected/";
  const std::string text = read_file(dir + "out.json");
  JsonParser parser(text);
  const Json doc = parser.document();
  ASSERT_TRUE(parser.ok());
  Checker check(records(read_file(dir + "report.txt")));
  std::size_t at = 0;  // the first record of the case
  for (const Json& c : doc["cases"].items) {
    // Layout of a case: title block 4 records, headers and rules 6, spacer 2.
    const std::size_t row = at + 12;
    const Json& points = c["points"];
    for (std::size_t j = 0; j < points.items.size(); ++j) {
      const Json& p = points.items[j];
      if (!p.has("avgdmg")) continue;  // a case cut short before its computation
      const char* names[] = {"freq", "dmg", "avgdmg", "disfreq", "before"};
      for (std::size_t i = 0; i < 5; ++i) check.real(p[names[i]], row + j, 11 + 10 * i, 9, 4);
      check.levels(p["resid"], row + j);
    }
    if (!c.has("sumbefore")) break;
    const std::size_t sums = row + points.items.size() + 2;
    check.real(c["sumbefore"], sums, 51, 9, 4);
    check.levels(c["sumresid"], sums);
    check.levels(c["redpv"], sums + 1);
    at = sums + 2;
    const Json& e = c["economics"];
    if (e.kind == Json::null) continue;
    check.real(e["g"], at + 2, 41, 10, 2);
    check.real(e["i"], at + 4, 41, 10, 2);
    if (!e.has("years")) break;
    const Json& years = e["years"];
    for (std::size_t n = 0; n < years.items.size(); ++n) {
      check.real(years.items[n]["grow"], at + 11 + n, 21, 10, 4);
      check.real(years.items[n]["disc"], at + 11 + n, 41, 10, 4);
      check.real(years.items[n]["ratio"], at + 11 + n, 61, 10, 4);
    }
    if (!e.has("sumratio")) break;
    const std::size_t after = at + 11 + years.items.size();
    check.real(e["sumratio"], after + 1, 61, 10, 4);
    check.real(e["alpha"], after + 3, 21, 10, 4);
    check.levels(c["redpv"], after + 5);
    check.levels(e["redtv"], after + 6);
    at = after + 7;
  }
  EXPECT_GT(check.checked, 0);
}

// Each name is a directory whose `expected` folder holds both `out.json` and `report.txt`.
INSTANTIATE_TEST_SUITE_P(Golden, JsonDigits,
                         testing::Values("exports_example", "exports_five_levels", "exports_several_cases",
                                         "exports_factor_overflow", "exports_deck_ends_mid_case"));

}  // namespace
}  // namespace floodeval::analysis
