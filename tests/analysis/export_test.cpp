// The export writers on case data built here: the text of every real,
// text made valid UTF-8, what a case cut short holds, the CSV's rows and
// the chart's shading of what each level leaves.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/model/damage.h"
#include "analysis/exports/csv_export.h"
#include "analysis/exports/export_text.h"
#include "analysis/exports/html_export.h"
#include "analysis/exports/json_export.h"
#include "analysis/exports/run_exports.h"
#include "analysis/decks/shortest_real.h"

namespace floodeval::analysis {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

std::string shortest(float v) {
  std::string s;
  append_shortest_real(s, v);
  return s;
}

TEST(ShortestReal, ReadsBackToTheSameBitsAndIsShortest) {
  struct Row {
    float value;
    const char* text;  // expected text, or null: only read back and length
  };
  const Row rows[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {0.1f, "0.1"},
      {0.299999982f, "0.29999998"},     // DISFREQ(2) of the worked example
      {0.0409499966f, "0.040949997"},
      {3.05175781e-05f, "3.0517578e-05"},  // a last-bit reduction
      {16777216.0f, "16777216"},
      {1.0f / 3.0f, "0.33333334"},
      {FLT_MAX, "3.4028235e+38"},
      {FLT_MIN, "1.1754944e-38"},
      {FLT_TRUE_MIN, "1e-45"},
      {-1.17549435e-38f, nullptr},
  };
  for (const Row& row : rows) {
    const std::string text = shortest(row.value);
    if (row.text != nullptr) {
      EXPECT_EQ(text, row.text);
    }
    EXPECT_EQ(bits(std::strtof(text.c_str(), nullptr)), bits(row.value)) << text;
    EXPECT_LE(text.size(), static_cast<std::size_t>(shortest_real_room)) << text;
  }
}

TEST(ExportText, MakesValidUtf8AndDropsControls) {
  struct Row {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const Row rows[] = {
      {"FLOOD \"A\" & <B>", "FLOOD \"A\" & <B>"},
      {"Stra\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8C\x8A", "Stra\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8C\x8A"},
      {"\xE9t\xE9", r + "t" + r},               // Latin-1 bytes
      {"\xC0\x80", r + r},                      // overlong NUL
      {"\xED\xA0\x80", r + r + r},              // a surrogate
      {"\xE2\x82", r + r},                      // cut short at the end
      {"\xF4\x90\x80\x80", r + r + r + r},      // beyond U+10FFFF
      {"a\tb\nc", "a\tb\nc"},
      {std::string("a\0b\rc\x1A\x7F", 7), "a" + r + "b" + r + "c" + r + r},
      {"\xC2\x85", r + r},                      // C1 control
  };
  for (const Row& row : rows) EXPECT_EQ(as_utf8(row.in), row.out) << row.in;
}

TEST(ExportText, QuotesJsonAndHtml) {
  std::string json;
  append_json_string(json, "a\"b\\c\nd\te\x01");
  EXPECT_EQ(json, "\"a\\\"b\\\\c\\nd\\te\\u0001\"");
  std::string html;
  append_html_escaped(html, "<a href=\"x\">&'</a>");
  EXPECT_EQ(html, "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;");
}

struct StringSink final : ExportSink {
  std::string text;
  void put(std::string_view t) override { text += t; }
};

CaseData worked_example(const char* title) {
  CaseData c;
  c.PVOPT = 0;
  std::string t = title;
  t.resize(80, ' ');
  for (int w = 0; w < 20; ++w) {
    for (int b = 0; b < 4; ++b) c.TITLE[static_cast<std::size_t>(w)][static_cast<std::size_t>(b)] = t[static_cast<std::size_t>(4 * w + b)];
  }
  const float freq[] = {50, 20, 10, 4, 2, 1, 0.5f, 0.19f, 0.1f};
  const float dmg[] = {0, 1.5f, 4, 9, 15, 22, 30, 41, 50};
  const std::int32_t years[] = {10, 100, 500};
  c.NPT = 9;
  c.NLEV = 3;
  for (int j = 1; j <= 9; ++j) {
    c.FREQ(j) = freq[j - 1];
    c.DMG(j) = dmg[j - 1];
  }
  for (int k = 1; k <= 3; ++k) {
    c.YEARS(k) = years[k - 1];
    c.RESID(k, 1) = 0;
    c.SUMRESID(k) = 0;
  }
  return c;
}

// Feeds the notices of a damage-only case as the driver gives them, up to
// and including `last`.
void feed(RunObserver& o, CaseData& c, Stored last) {
  o.stored(c, Stored::option_card, 0);
  o.stored(c, Stored::title, 0);
  if (last == Stored::title) return;
  for (int j = 1; j <= c.NPT; ++j) o.stored(c, Stored::point, j);
  for (int k = 1; k <= c.NLEV; ++k) o.stored(c, Stored::level, k);
  if (last == Stored::level) return;
  compute_damage(c);
  o.stored(c, Stored::damage, 0);
  if (last == Stored::damage) return;
  o.stored(c, Stored::case_end, 0);
}

TEST(RunExports, CaseCutShortHoldsWhatWasStoredAndFinishesOnce) {
  struct Row {
    Stored last;
    bool has_resid, has_sums;
  };
  const Row rows[] = {{Stored::title, false, false}, {Stored::level, false, false}, {Stored::damage, true, true}};
  for (const Row& row : rows) {
    CaseData c = worked_example("CUT");
    RunExports exports("9.9.9");
    StringSink sink;
    exports.add(std::make_unique<JsonExport>(), sink);
    feed(exports, c, row.last);
    exports.finish(1, "run-time error F6501: READ(d)\n- end of file encountered");
    exports.finish(0, "second");
    const std::string& j = sink.text;
    EXPECT_NE(j.find("\"version\": \"9.9.9\""), std::string::npos);
    EXPECT_NE(j.find("\"title\": \"CUT\""), std::string::npos) << j;
    EXPECT_EQ(j.find("\"freq\": 50") != std::string::npos, row.last != Stored::title) << j;
    EXPECT_EQ(j.find("\"resid\"") != std::string::npos, row.has_resid) << j;
    EXPECT_EQ(j.find("\"sumbefore\"") != std::string::npos, row.has_sums) << j;
    EXPECT_TRUE(j.ends_with(
        "\"end\": {\"status\": 1, \"text\": \"run-time error F6501: READ(d)\\n- end of file encountered\"}}\n"))
        << j;
    EXPECT_EQ(j.find("second"), std::string::npos);
  }
}

TEST(RunExports, RunEndedBeforeTheOptionCardStillGivesADocument) {
  RunExports exports("1.0.0");
  StringSink json, csv;
  exports.add(std::make_unique<JsonExport>(), json);
  exports.add(std::make_unique<CsvExport>(), csv);
  exports.finish(1, "x");
  // The deck's name is whatever unit 1 was given in this process, if any.
  EXPECT_TRUE(json.text.starts_with("{\"program\": \"floodeval\", \"version\": \"1.0.0\", \"deck\": ")) << json.text;
  EXPECT_TRUE(json.text.ends_with(", \"pvopt\": null,\n \"cases\": [],\n \"end\": {\"status\": 1, \"text\": \"x\"}}\n"))
      << json.text;
  EXPECT_EQ(csv.text, "case,title,years,sumbefore,sumresid,redpv,alpha,redtv\r\n");
}

// A case whose damage is computed, as the writers see it.
CaseProgress computed_case(int points, int levels) {
  CaseProgress p;
  p.number = 7;
  p.points = points;
  p.levels = levels;
  p.damage = true;
  p.complete = true;
  return p;
}

// The room a writer makes for one case holds the widest case twice over:
// every array full, every real of the longest text, a title of quotes.
TEST(CaseRoom, HoldsTheWidestCase) {
  CaseData c;
  c.PVOPT = -2147483647;
  for (auto& word : c.TITLE) word = {'"', '"', '"', '"'};
  c.NPT = max_points;
  c.NLEV = max_levels;
  c.N = max_years;
  const float widest = -1.17549435e-38f;
  for (int j = 1; j <= max_points; ++j) {
    c.FREQ(j) = c.DMG(j) = c.AVGDMG(j) = c.DISFREQ(j) = c.BEFORE(j) = widest;
    for (int k = 1; k <= max_levels; ++k) c.RESID(k, j) = widest;
  }
  for (int k = 1; k <= max_levels; ++k) {
    c.YEARS(k) = -2147483647;
    c.SUMRESID(k) = c.REDPV(k) = c.REDTV(k) = widest;
  }
  for (int n = 1; n <= max_years; ++n) c.GROW(n) = c.DISC(n) = c.RATIO(n) = widest;
  c.SUMBEFORE = c.G = c.I = c.CRF = c.SUMRATIO = c.ALPHA = widest;
  CaseProgress p = computed_case(max_points, max_levels);
  p.number = 2147483647;
  p.economic_card = p.crf = p.ratio_sum = p.alpha = p.total_value = true;
  p.years = max_years;
  RunHeader run;
  run.pvopt = c.PVOPT;
  JsonExport json;
  CsvExport csv;
  json.begin(run);
  csv.begin(run);
  const std::size_t json_before = json.text().size(), csv_before = csv.text().size();
  json.write_case(RunTables().add_case(c, p));
  csv.write_case(RunTables().add_case(c, p));
  const std::size_t half_room = CaseRoom().size() / 2;
  EXPECT_LT(json.text().size() - json_before, half_room);
  EXPECT_LT(csv.text().size() - csv_before, half_room);
  EXPECT_NE(json.text().find("\"grow\": -1.1754944e-38"), std::string::npos);
}

TEST(CsvExport, OneRowPerLevelAndOneForACaseWithout) {
  CaseData c = worked_example("A, \"QUOTED\" TITLE");
  c.NLEV = 2;
  compute_damage(c);
  CsvExport csv;
  CaseProgress p = computed_case(9, 2);
  csv.write_case(RunTables().add_case(c, p));
  EXPECT_EQ(csv.text(),
            "7,\"A, \"\"QUOTED\"\" TITLE\",10,1.5959998,1.096,0.49999988,,\r\n"
            "7,\"A, \"\"QUOTED\"\" TITLE\",100,1.5959998,0.281,1.3149998,,\r\n");
  csv.text().clear();
  c.NLEV = 0;
  p.levels = 0;
  compute_damage(c);
  csv.write_case(RunTables().add_case(c, p));
  EXPECT_EQ(csv.text(), "7,\"A, \"\"QUOTED\"\" TITLE\",,1.5959998,,,,\r\n");
}

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A deck's part of a batch summary: the deck first, quoted as a title is,
// g, i and n last and empty until the economic card is read; no header
// line of its own.
TEST(CsvExport, SummaryRowsCarryTheDeckAndTheEconomicCard) {
  CaseData c = worked_example("TITLE");
  c.NLEV = 1;
  compute_damage(c);
  CsvExport csv(CsvSummary{"decks/a \"b\".dat"});
  csv.begin(RunHeader{});
  CaseProgress p = computed_case(9, 1);
  csv.write_case(RunTables().add_case(c, p));
  EXPECT_EQ(csv.text(), "\"decks/a \"\"b\"\".dat\",7,\"TITLE\",10,1.5959998,1.096,0.49999988,,,,,\r\n");
  csv.text().clear();
  c.G = 0.02f;
  c.I = 0.06f;
  c.N = 30;
  p.economic_card = true;
  csv.write_case(RunTables().add_case(c, p));
  EXPECT_EQ(csv.text(), "\"decks/a \"\"b\"\".dat\",7,\"TITLE\",10,1.5959998,1.096,0.49999988,,,0.02,0.06,30\r\n");
  EXPECT_EQ(CsvExport::summary_header(), "deck,case,title,years,sumbefore,sumresid,redpv,alpha,redtv,g,i,n\r\n");
}

// A deck's name longer than the room of a whole case still fits.
TEST(CsvExport, SummaryTakesADeckNameOfAnyLength) {
  CaseData c = worked_example("TITLE");
  c.NLEV = 5;
  for (int k = 1; k <= 5; ++k) c.YEARS(k) = 10 * k;
  compute_damage(c);
  const std::string deck(CaseRoom().size(), '"');
  CsvExport csv(CsvSummary{deck});
  csv.write_case(RunTables().add_case(c, computed_case(9, 5)));
  EXPECT_EQ(count(csv.text(), "\r\n"), 5u);
  const std::string field = '"' + std::string(2 * deck.size(), '"') + "\",7,";
  EXPECT_EQ(csv.text().substr(0, field.size()), field);
  EXPECT_EQ(csv.text().find(field, 1), csv.text().find("\r\n") + 2);
}

// The path of one level's shading: a subpath ("M") per interval it keeps.
std::string shading_of(const std::string& html, int level) {
  const std::string start = "<path class=\"resid l" + std::to_string(level) + "\" d=\"";
  std::size_t at = html.find(start);
  if (at == std::string::npos) return {};
  at += start.size();
  return html.substr(at, html.find('"', at) - at);
}

TEST(HtmlExport, ShadesWholeIntervalsAsTheComputationCountsThem) {
  CaseData c = worked_example("SHADING");
  compute_damage(c);
  HtmlExport html;
  RunHeader run;
  run.version = "1";
  run.pvopt = 0;
  html.begin(run);
  html.write_case(RunTables().add_case(c, computed_case(9, 3)));
  html.end(0, "Stop - Program terminated.");
  const std::string& page = html.text();
  // Level 1 (10 years) keeps intervals 4 to 9, level 2 (100 years) 7 to 9
  // (the point at 1.00 is removed whole), level 3 (500 years) only 9 (the
  // point at 0.19 equals its threshold).
  EXPECT_EQ(count(shading_of(page, 1), "M"), 6u);
  EXPECT_EQ(count(shading_of(page, 2), "M"), 3u);
  EXPECT_EQ(count(shading_of(page, 3), "M"), 1u);
  EXPECT_EQ(count(page, "<circle class=\"point\""), 9u);
  EXPECT_EQ(count(page, "<g class=\"level l"), 3u);
  EXPECT_NE(page.find(">500-year</text>"), std::string::npos);
  // The report's digits: BEFORE(8) is stored just above 0.11005.
  EXPECT_NE(page.find("<td>.1101</td>"), std::string::npos);
  EXPECT_NE(page.find(">100-year level: .2810 of 1.5960 remains</li>"), std::string::npos);
  EXPECT_EQ(count(page, "<script"), 0u);
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

// The widest shading is drawn first, each narrower one over it, whatever
// the order of the level cards.
TEST(HtmlExport, DrawsTheWidestShadingFirst) {
  CaseData c = worked_example("LEVELS IN REVERSE");
  c.YEARS(1) = 500;
  c.YEARS(3) = 10;
  compute_damage(c);
  HtmlExport html;
  html.write_case(RunTables().add_case(c, computed_case(9, 3)));
  const std::string& page = html.text();
  EXPECT_EQ(count(shading_of(page, 1), "M"), 1u);
  EXPECT_EQ(count(shading_of(page, 3), "M"), 6u);
  const std::size_t widest = page.find("<path class=\"resid l3\"");
  const std::size_t middle = page.find("<path class=\"resid l2\"");
  const std::size_t narrowest = page.find("<path class=\"resid l1\"");
  ASSERT_NE(narrowest, std::string::npos);
  EXPECT_LT(widest, middle);
  EXPECT_LT(middle, narrowest);
}

TEST(HtmlExport, PointsAndLevelsOffTheLogarithmicAxisAreNamed) {
  CaseData c = worked_example("OFF AXIS");
  c.FREQ(9) = 0;
  c.YEARS(3) = -500;
  compute_damage(c);
  HtmlExport html;
  html.write_case(RunTables().add_case(c, computed_case(9, 3)));
  const std::string& page = html.text();
  EXPECT_EQ(count(page, "<circle class=\"point\""), 8u);
  EXPECT_EQ(count(page, "<g class=\"level l"), 2u);
  EXPECT_NE(page.find("1 point at a frequency of 0 or below; 1 level with a return period of 0 or below"),
            std::string::npos);
  EXPECT_EQ(page.find("nan"), std::string::npos);
  EXPECT_EQ(page.find("inf"), std::string::npos);
}

// The value of `name` in the first tag that starts with `tag`, after `from`.
std::string attribute_of(const std::string& page, const std::string& tag, const std::string& name,
                         std::size_t from = 0) {
  std::size_t at = page.find(tag, from);
  if (at == std::string::npos) return {};
  at = page.find(" " + name + "=\"", at);
  if (at == std::string::npos) return {};
  at += name.size() + 3;
  return page.substr(at, page.find('"', at) - at);
}

// A level's line stands at the threshold the computation removes by: the
// 500-year level's is 0.19, and the point at 0.19 that it removes lies on
// the line (at 100/500 = 0.2 the line stood left of the point). A level
// whose threshold is cut to 0 is not drawn, and is named.
TEST(HtmlExport, DrawsEachLevelAtItsThreshold) {
  CaseData c = worked_example("THRESHOLDS");
  c.YEARS(2) = 20000;
  compute_damage(c);
  HtmlExport html;
  html.write_case(RunTables().add_case(c, computed_case(9, 3)));
  const std::string& page = html.text();
  std::size_t eighth = 0;
  for (int j = 1; j <= 8; ++j) eighth = page.find("<circle class=\"point\"", eighth + 1);
  const std::string point_x = attribute_of(page, "<circle", "cx", eighth);
  ASSERT_FALSE(point_x.empty());
  EXPECT_EQ(attribute_of(page, "<g class=\"level l3\"", "x1"), point_x);
  EXPECT_EQ(count(page, "<g class=\"level l"), 2u);
  EXPECT_NE(page.find("1 level at a threshold of 0 (a return period beyond 10000 years)"), std::string::npos);
}

}  // namespace
}  // namespace floodeval::analysis
