/*
 * Checks how the text of a study, as JSON or CSV, becomes cases that a deck can be written from,
 * and which message comes back when it cannot. read_study chooses between the formats, while the
 * two format readers are also called directly with texts of their own. A small helper joins reader
 * and writer, so that several tests compare finished deck text, or the writer's fault told at its
 * place in the study. The error tables compare whole messages, so a reworded message in the reader
 * has to be changed here too. StudyCases, which hands out one case at a time, is held to what
 * read_study gives for the same text.
 */
#include "analysis/decks/study_reader.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/check/deck_check.h"
#include "analysis/decks/deck_writer.h"
#include "tests/file_contents.h"

namespace floodeval::analysis {
namespace {

namespace fs = std::filesystem;
using floodeval::testing_files::file_contents;

// Gives the deck's bytes or, if the writer refused the study, "fault: " and the fault's text. Both
// results share one string, so a test can compare either with a single expectation, and a fault
// shows up in the failure output. The study's error is not looked at, so callers check that first.
std::string deck_from(const Study& study) {
  const WrittenDeck deck = write_deck(study.pvopt, study.deck_cases());
  return deck.fault ? "fault: " + study_fault_text(study, *deck.fault) : deck.bytes;
}

// The two examples are the worked example, and give its deck.
TEST(ReadStudy, ExamplesGiveTheExampleDeck) {
  const std::string json = file_contents(fs::path(FLOODEVAL_EXAMPLES_DIR) / "study.json");
  const std::string csv = file_contents(fs::path(FLOODEVAL_EXAMPLES_DIR) / "study.csv");
  const Study from_json = read_study(json, "study.json");
  const Study from_csv = read_study(csv, "study.csv");
  // Fatal checks, because a study with an error holds no cases and the comparisons below would
  // then say nothing about the examples.
  ASSERT_EQ(from_json.error, "");
  ASSERT_EQ(from_csv.error, "");
  EXPECT_TRUE(from_json.json);
  EXPECT_FALSE(from_csv.json);
  const std::string deck = deck_from(from_json);
  EXPECT_EQ(deck_from(from_csv), deck);
  // The cards start with pvopt 1, the title, then the count card with 9 points and 3 return
  // periods, and the first point with frequency 50 and damage 0. Only the beginning is spelled
  // out; the rest is covered by the CSV comparison above and the deck check below.
  EXPECT_TRUE(deck.starts_with("    1\nFLOOD DAMAGE EXAMPLE\n    9    3\n       50.        0.\n")) << deck;
  EXPECT_TRUE(check_deck(deck).empty());
}

// A run's own JSON is a study: the deck written from it has the original
// deck's cards value for value, so the check finds in it what it finds in
// the original, line for line.
TEST(ReadStudy, JsonExportsOfGoldenRunsGiveTheirDecksBack) {
  // Counts the directories that pass both filters. Without it the test would pass with nothing
  // compared, for instance if the directories were renamed.
  int cases = 0;
  for (const auto& entry : fs::directory_iterator(FLOODEVAL_GOLDEN_DIR)) {
    const fs::path dir = entry.path();
    if (!dir.filename().string().starts_with("exports_") || !fs::exists(dir / "expected/out.json")) continue;
    // The status file holds the exit status and a line end, so the comparison includes the
    // newline. Runs with another status belong to the next test.
    if (file_contents(dir / "status") != "0\n") continue;
    ++cases;
    const Study study = read_study(file_contents(dir / "expected/out.json"), "out.json");
    ASSERT_EQ(study.error, "") << dir;
    const std::string deck = deck_from(study);
    // A fault text is not a deck. Stopping here shows the fault itself rather than a list of
    // findings about text that was never a deck.
    ASSERT_FALSE(deck.starts_with("fault")) << deck;
    std::vector<std::string> written;
    std::vector<std::string> original;
    // Both lists are made with the same label "deck", so their lines can differ only in what the
    // check found and where, not in a file name.
    for (const Finding& f : check_deck(deck)) written.push_back(finding_line("deck", f));
    for (const Finding& f : check_deck(file_contents(dir / "files/deck.dat"))) original.push_back(finding_line("deck", f));
    EXPECT_EQ(written, original) << dir;
  }
  EXPECT_GE(cases, 3);
}

// The JSON of a run that did not end normally holds the cases it read
// before it stopped: no deck is written from it, and the message gives
// the run's ending.
TEST(ReadStudy, JsonExportsOfFailedGoldenRunsAreRefused) {
  int cases = 0;
  for (const auto& entry : fs::directory_iterator(FLOODEVAL_GOLDEN_DIR)) {
    const fs::path dir = entry.path();
    if (!dir.filename().string().starts_with("exports_") || !fs::exists(dir / "expected/out.json")) continue;
    // Not const, because the line end is cut off below once the status is known to be other than
    // "0\n".
    std::string status = file_contents(dir / "status");
    if (status == "0\n") continue;
    // Turns "1\n" into "1", so that the number can stand inside the expected message.
    status.pop_back();
    ++cases;
    const Study study = read_study(file_contents(dir / "expected/out.json"), "out.json");
    // Cases that were read before the end was met must not be left in the study, or a caller could
    // write a deck from part of a run.
    EXPECT_TRUE(study.cases.empty()) << dir;
    // Searched for rather than compared whole, since the line number in front differs from export
    // to export. The " (" after the number keeps status 1 from matching 13.
    const std::size_t at = study.error.find(": end: the run ended with status " + status + " (");
    EXPECT_NE(at, std::string::npos) << dir << ": " << study.error;
    // The search starts at the first match, so the run's own ending must come after the status. If
    // the first search failed, at is npos and this one fails as well.
    EXPECT_NE(study.error.find("run-time error ", at), std::string::npos) << dir << ": " << study.error;
  }
  EXPECT_GE(cases, 3);
}

// One row of the table below. The views point at string literals or constants, which last for the
// whole program, so the parameters may be kept and copied freely.
struct ChoiceCase {
  std::string_view text;
  std::string_view name;
  bool json;
  std::string_view error;
};

// googletest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing row; it has to stay in the namespace of the type.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name << ": " << c.text; }

class ReadStudyChoice : public testing::TestWithParam<ChoiceCase> {};

// A name ending in .json makes the study JSON, whatever it holds;
// otherwise a '{' first does.
TEST_P(ReadStudyChoice, ByNameThenByFirstCharacter) {
  const ChoiceCase& c = GetParam();
  const Study study = read_study(c.text, c.name);
  EXPECT_EQ(study.json, c.json);
  EXPECT_EQ(study.error, c.error);
}

// The line is 1 even where the text holds several blank lines: an empty study has no later line to
// point at.
constexpr std::string_view empty_json = "1: the study is empty: a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}";
constexpr std::string_view empty_csv = "1: the study is empty: it needs a header line such as case,title,freq,dmg,years,g,i,n";

// The rows probe the edges of the choice. "STUDY.Json" counts as JSON, so case does not matter;
// "json" without the dot and "study.json.csv" do not. A CSV text named study.json is still read as
// JSON and refused. Without a JSON name, blanks, line ends and a byte-order mark are passed over
// before the first character is judged, so "study.csv" holding a '{' on its second line is JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadStudyChoice,
    testing::Values(ChoiceCase{"", "study.json", true, empty_json},
                    ChoiceCase{" \r\n\t\n", "STUDY.Json", true, empty_json},
                    ChoiceCase{"\xEF\xBB\xBF\n", "a/b.json", true, empty_json},
                    ChoiceCase{"", "study.csv", false, empty_csv},
                    ChoiceCase{"\n\n", "study", false, empty_csv},
                    ChoiceCase{"", "json", false, empty_csv},
                    ChoiceCase{"freq,dmg\n1,2\n", "study.json", true,
                               "1: a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}"},
                    ChoiceCase{"freq,dmg\n1,2\n", "study.json.csv", false, ""},
                    ChoiceCase{" \n{\"cases\": []}", "study.csv", true, ""},
                    ChoiceCase{"\xEF\xBB\xBF{\"cases\": []}", "study", true, ""}));

// Unknown members are skipped at the top level, in a case and in a point, whatever value they
// hold, nested lists and objects included. This is what lets a run's export, with its results
// beside its input, serve as a study.
TEST(ReadJsonStudy, IgnoresWhatIsNotInput) {
  const Study study = read_json_study(
      R"({"program": "floodeval", "deck": null, "extra": [1, {"a": [true, false, null]}, "\u00e9"],
          "cases": [{"title": "R\u00e9SUM\u00c9 \ud83c\udf0a", "years": [25], "sumbefore": 1.5,
                     "points": [{"freq": 40, "dmg": 0, "resid": [0]}, {"freq": 1e1, "dmg": 3.25e0}],
                     "economics": null}],
          "end": {"status": 0, "text": ""}})");
  ASSERT_EQ(study.error, "");
  EXPECT_EQ(study.pvopt, 0);  // left out: no case has economics
  ASSERT_EQ(study.cases.size(), 1u);
  EXPECT_EQ(study.cases[0].title, "R\xC3\xA9SUM\xC3\x89 \xF0\x9F\x8C\x8A");
  ASSERT_EQ(study.cases[0].points.size(), 2u);
  // 1e1 and 3.25e0 have exact single-precision values, so plain equality is enough here.
  EXPECT_EQ(study.cases[0].points[1].freq, 10.0f);
  EXPECT_EQ(study.cases[0].points[1].dmg, 3.25f);
  EXPECT_EQ(study.cases[0].years, std::vector<std::int32_t>{25});
  // A null for the economics counts as leaving them out, unlike a null for a number, which is an
  // error.
  EXPECT_FALSE(study.cases[0].has_economics);
}

// Shared by the JSON and the CSV error tables; each has its own fixture class, so that each test
// runs with its own rows.
struct ErrorCase {
  std::string_view text;
  std::string_view error;  // the whole message
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.text; }

class ReadJsonStudyError : public testing::TestWithParam<ErrorCase> {};

// The message is the line, the path to the value where there is one, then the reason. The second
// expectation holds the rule that a study with an error gives no cases, even if some were read
// before it.
TEST_P(ReadJsonStudyError, GivesLineAndPath) {
  const Study study = read_json_study(GetParam().text);
  EXPECT_EQ(study.error, GetParam().error);
  EXPECT_TRUE(study.cases.empty());
}

// Lines count from 1 and list places from 0, so cases[0].points[0] is the first point of the first
// case. Some rows turn on where a token ends: in 01 the number is finished after the 0, so the 1
// is reported where a comma was due. 3000000000 is above 2147483647, and 1e39 above the largest
// single, about 3.4e38. Line ends inside a quoted name or a run's ending are escaped or replaced
// by a space, which keeps the message on one line.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadJsonStudyError,
    testing::Values(
        ErrorCase{"[1]", "1: a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}"},
        ErrorCase{"{}", "1: the study has no \"cases\" list"},
        ErrorCase{"{\"cases\": []} x", "1: text after the end of the JSON document"},
        ErrorCase{"{\"cases\": [],}", "1: expected a member name in double quotes, found '}'"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [10,]}]}",
                  "1: cases[0].years: a list item is missing after the last ','"},
        ErrorCase{"{\"cases\": [], \"cases\": []}", "1: cases: \"cases\" is given twice"},
        ErrorCase{"{\"pvopt\": 1.5, \"cases\": []}", "1: pvopt: 1.5 is not a whole number"},
        ErrorCase{"{\"pvopt\": 01, \"cases\": []}", "1: expected ',' or '}' after a member, found '1'"},
        ErrorCase{"{\"pvopt\": 3000000000, \"cases\": []}", "1: pvopt: 3000000000 lies outside the range of a whole number"},
        ErrorCase{"{\"cases\": [\n  {\"title\": 5}]}", "2: cases[0].title: the title is a string, found '5'"},
        ErrorCase{"{\"cases\": [\n {\"title\": \"A\",\n  \"points\": [{\"freq\": 1}],\n  \"years\": []}]}",
                  "3: cases[0].points[0]: the point has no \"dmg\""},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [{\"freq\": null, \"dmg\": 0}], \"years\": []}]}",
                  "1: cases[0].points[0].freq: is null; a number is needed here"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [{\"freq\": 1e39, \"dmg\": 0}], \"years\": []}]}",
                  "1: cases[0].points[0].freq: 1e39 lies outside the range of a single-precision real"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [{\"freq\": .5, \"dmg\": 0}], \"years\": []}]}",
                  "1: cases[0].points[0].freq: expected a number, found '.'"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [10.0]}]}",
                  "1: cases[0].years[0]: 10.0 is not a whole number"},
        // Text where a number is needed is named, a number in quotes told so.
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [{\"freq\": \"3,5\", \"dmg\": 0}], \"years\": []}]}",
                  "1: cases[0].points[0].freq: \"3,5\" is not a number (decimals are written with a point: 0.5, not 0,5)"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [], \"economics\": {\"g\": 0, \"i\": \"5%\", "
                  "\"n\": 5}}]}",
                  "1: cases[0].economics.i: \"5%\" is not a number"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [{\"freq\": \"\", \"dmg\": 0}], \"years\": []}]}",
                  "1: cases[0].points[0].freq: \"\" is not a number"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [{\"freq\": \"0.5\", \"dmg\": 0}], \"years\": []}]}",
                  "1: cases[0].points[0].freq: \"0.5\" is a string; a number is written without quotes"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [\"100\"]}]}",
                  "1: cases[0].years[0]: \"100\" is a string; a number is written without quotes"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [\"1e2\"]}]}",
                  "1: cases[0].years[0]: \"1e2\" is not a whole number"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [\"10\\n\"]}]}",
                  "1: cases[0].years[0]: \"10\\n\" is not a whole number"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": []}]}",
                  "1: cases[0]: the case has no \"years\" list (the return periods of its levels; [] for none)"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [], \"economics\": {\"g\": 0, \"i\": 0.1}}]}",
                  "1: cases[0].economics: the economics have no \"n\""},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"title\": \"B\"}]}", "1: cases[0].title: \"title\" is given twice"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\u0001\"}]}", "1: cases[0].title: a control character in a string must be escaped"},
        ErrorCase{"{\"cases\": [{\"title\": \"\\x\"}]}", "1: cases[0].title: unknown escape \\x in a string"},
        ErrorCase{"{\"cases\": [{\"title\": \"\\ud83c\"}]}",
                  "1: cases[0].title: a \\u escape of a high surrogate needs its low surrogate"},
        ErrorCase{"{\"cases\": [{\"title\": \"A", "1: cases[0].title: a string is not closed"},
        ErrorCase{"{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [], \"x\": tru}]}",
                  "1: cases[0].x: expected a JSON value, found 't'"},
        ErrorCase{"{\"cases\": [],\n \"end\": {\"status\": 1, \"text\": \"run-time error F6501: READ(deck.dat)\\n- end of "
                  "file encountered\"}}",
                  "2: end: the run ended with status 1 (run-time error F6501: READ(deck.dat) - end of file encountered); "
                  "a deck is written only from a run that ended normally, with status 0"},
        ErrorCase{"{\"end\": {\"status\": 132}, \"cases\": [{\"title\": 5}]}",
                  "1: end: the run ended with status 132; a deck is written only from a run that ended normally, with "
                  "status 0"},
        // The end is told before what a run cut short leaves unread, but not before text that is not JSON.
        ErrorCase{"{\"pvopt\": null, \"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [], \"economics\": {}}],\n"
                  " \"end\": {\"status\": 1, \"text\": \"run-time error F6101: READ(d.dat)\\n- invalid INTEGER\"}}",
                  "2: end: the run ended with status 1 (run-time error F6101: READ(d.dat) - invalid INTEGER); a deck is "
                  "written only from a run that ended normally, with status 0"},
        ErrorCase{"{\"cases\": [1}, \"end\": {\"status\": 1}}",
                  "1: cases[0]: a case is an object, {\"title\": ..., \"points\": [...], \"years\": [...]}"},
        ErrorCase{"{\"x\\ny\" 1}", "1: x\\ny: expected ':' after \"x\\ny\", found '1'"},
        ErrorCase{"{\"cases\": [], \"end\": null}", "1: end: the run's end is an object, {\"status\": ..., \"text\": ...}"},
        ErrorCase{"{\"cases\": [], \"end\": {\"text\": \"Stop\"}}", "1: end: the run's end has no \"status\""},
        ErrorCase{"{\"cases\": [], \"end\": {\"status\": 1.0}}", "1: end.status: 1.0 is not a whole number"},
        ErrorCase{"{\"cases\": [], \"end\": {\"status\": 0, \"text\": []}}",
                  "1: end.text: the run's ending is a string, found '['"},
        ErrorCase{"{\"cases\": [], \"end\": {\"status\": 0}, \"end\": {\"status\": 0}}", "1: end: \"end\" is given twice"}));

TEST(ReadCsvStudy, TakesWhatSpreadsheetsWrite) {
  // A byte-order mark, line ends with carriage returns, a quoted title
  // with a comma, the case named on its first row only, columns in any
  // order and case, an empty column, blank rows.
  const Study study = read_csv_study(
      "\xEF\xBB\xBF" "Freq,DMG,Case,Title,Years,\r\n"
      "40.0,0.0,A,\"RIVER TOWN, LEVEE\",25,\r\n"
      "10,3.2,,,50,\r\n"
      ",,,,,\r\n"
      "+1.0,21.5,,,,\r\n"
      "2,1,B,,,\r\n"
      "1,\"5.5\",,,,\r\n");
  ASSERT_EQ(study.error, "");
  EXPECT_EQ(study.pvopt, 0);
  ASSERT_EQ(study.cases.size(), 2u);
  EXPECT_EQ(study.cases[0].title, "RIVER TOWN, LEVEE");
  ASSERT_EQ(study.cases[0].points.size(), 3u);
  EXPECT_EQ(study.cases[0].points[2].freq, 1.0f);
  EXPECT_EQ(study.cases[0].points[2].dmg, 21.5f);
  EXPECT_EQ(study.cases[0].point_lines, (std::vector<int>{2, 3, 5}));
  // Years are gathered down their column apart from the points: empty cells add nothing, so three
  // points go with two return periods.
  EXPECT_EQ(study.cases[0].years, (std::vector<std::int32_t>{25, 50}));
  // Without a title of its own, a case is titled by its name.
  EXPECT_EQ(study.cases[1].title, "B");
  // The last row has an empty case cell and so continues case B instead of starting a new one.
  EXPECT_EQ(study.cases[1].points.size(), 2u);
}

TEST(ReadCsvStudy, OneCaseWithoutACaseColumn) {
  const Study study = read_csv_study("title,freq,dmg,years,g,i,n\nONLY,10,1,100,0.02,0.05,30\n,1,5,,,,\n");
  ASSERT_EQ(study.error, "");
  // A CSV has no place for pvopt, so it follows from the economics: 1 here, where the case has g,
  // i and n, and 0 in the test above, which lacks those columns.
  EXPECT_EQ(study.pvopt, 1);
  ASSERT_EQ(study.cases.size(), 1u);
  EXPECT_EQ(study.cases[0].title, "ONLY");
  EXPECT_TRUE(study.cases[0].has_economics);
  EXPECT_EQ(study.cases[0].n, 30);
  // The count card reads 2 points and 1 return period. Whole numbers take five columns and reals
  // ten, so the spaces in this text matter as much as the digits.
  EXPECT_EQ(deck_from(study),
            "    1\nONLY\n    2    1\n       10.        1.\n        1.        5.\n  100\n       .02       .05   30\nEND\n");
}

class ReadCsvStudyError : public testing::TestWithParam<ErrorCase> {};

// The CSV messages give a line and no path; the column is named in the text instead.
TEST_P(ReadCsvStudyError, GivesTheLine) {
  const Study study = read_csv_study(GetParam().text);
  EXPECT_EQ(study.error, GetParam().error);
  EXPECT_TRUE(study.cases.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadCsvStudyError,
    testing::Values(
        ErrorCase{"", "1: the study is empty: it needs a header line such as case,title,freq,dmg,years,g,i,n"},
        ErrorCase{"case,frq,dmg\n", "1: unknown column \"frq\"; the columns are case,title,freq,dmg,years,g,i,n"},
        ErrorCase{"case,title,years\n", "1: the header needs the columns freq and dmg at least, e.g. case,title,freq,dmg,years,g,i,n"},
        ErrorCase{"freq,dmg,FREQ\n", "1: the column \"freq\" is given twice"},
        ErrorCase{"freq,dmg,g,i\n", "1: the economics need all three columns g, i and n"},
        ErrorCase{"freq,dmg\n1,5,3\n", "2: this row has 3 cells, the header 2"},
        ErrorCase{"freq,dmg\n\"1,5\",3\n", "2: freq \"1,5\" is not a number (decimals are written with a point: 0.5, not 0,5)"},
        ErrorCase{"freq,dmg\n1,3.5%\n", "2: dmg \"3.5%\" is not a number"},
        ErrorCase{"freq,dmg\n1,inf\n", "2: dmg \"inf\" is not a number"},
        ErrorCase{"freq,dmg\n+-1,2\n", "2: freq \"+-1\" is not a number"},
        ErrorCase{"freq,dmg,years\n1,2,+-5\n", "2: years \"+-5\" is not a whole number"},
        ErrorCase{"freq,dmg\n1,1e39\n", "2: dmg 1e39 lies outside the range of a single-precision real"},
        ErrorCase{"freq,dmg\n1,\n", "2: a point needs both freq and dmg"},
        ErrorCase{"freq,dmg,years\n1,2,10.0\n", "2: years \"10.0\" is not a whole number"},
        ErrorCase{"freq,dmg,g,i,n\n1,2,0.1,0.1,\n", "2: the economics need all of g, i and n"},
        ErrorCase{"freq,dmg,g,i,n\n1,2,0.1,0.1,5\n3,4,0.1,0.1,5\n",
                  "3: a second set of economics for the case (line 2 gives them)"},
        ErrorCase{"case,freq,dmg,g,i,n\nA,1,2,0.1,0.1,5\nB,3,4,,,\n",
                  "3: this case has no g, i and n, which every case needs once one has them (line 2)"},
        ErrorCase{"case,freq,dmg\nA,1,2\nB,1,2\nA,1,2\n", "4: the rows of case \"A\" do not stand together (it began on line 2)"},
        ErrorCase{"case,title,freq,dmg\nA,ONE,1,2\n,TWO,1,2\n", "3: a second title for the case, \"TWO\" (line 2 gives \"ONE\")"},
        ErrorCase{"freq,dmg\n\"1,2\n", "2: a quoted cell is not closed"},
        ErrorCase{"freq,dmg\n1\"2\",3\n", "2: a quote inside a cell that does not begin with one"},
        ErrorCase{"freq,dmg\n\"1\"2,3\n", "2: text after the closing quote of a cell"},
        // A message stays one line.
        ErrorCase{"\"a\r\nb\",freq,dmg\n", "1: unknown column \"a\\r\\nb\"; the columns are case,title,freq,dmg,years,g,i,n"}));

// A study's text one byte at a time: the cases read one by one are the
// cases read whole, and so is the error, also where it is found only on a
// second look from the start (a run that did not end normally).
class ByteByByte final : public StudyText {
 public:
  explicit ByteByByte(std::string text) : text_(std::move(text)) {}
  // Hands out a single byte however large the buffer is, so each token, escape and byte-order mark
  // is split across reads. A result of 0 means the end of the text.
  std::size_t read(char* buffer, std::size_t size) override {
    if (at_ >= text_.size() || size == 0) return 0;
    buffer[0] = text_[at_++];
    return 1;
  }
  // Goes back to the first byte, so the text can be read again in full for the second look. Text
  // held in memory can always do this, hence the constant result.
  bool rewind() override {
    at_ = 0;
    return true;
  }

 private:
  std::string text_;
  // Place of the next byte to hand out; it stops at the size of the text.
  std::size_t at_ = 0;
};

TEST(StudyCases, OneByOneAsReadWhole) {
  const std::string pass = "{\"pvopt\": 1, \"cases\": [{\"title\": \"A\", \"points\": [{\"freq\": 1, \"dmg\": 2}], "
                           "\"years\": [10], \"economics\": {\"g\": 0.5, \"i\": 0.05, \"n\": 3}}, "
                           "{\"title\": \"B\", \"points\": [], \"years\": [], \"economics\": {\"g\": 0, \"i\": 0, \"n\": 1}}]}";
  // Besides the plain study, the list has a byte-order mark, a pvopt that comes after the cases, a
  // missing pvopt, a run that ended with status 3, a case without its lists, and CSV texts whose
  // fault shows only in a later row.
  for (const std::string& study : {
           pass,
           "\xEF\xBB\xBF" + pass,
           std::string("{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": []}], \"pvopt\": 0}"),
           std::string("{\"cases\": [{\"title\": \"A\", \"points\": [], \"years\": [], \"economics\": null}]}"),
           std::string("{\"pvopt\": null, \"cases\": [], \"end\": {\"status\": 3, \"text\": \"F3\"}}"),
           std::string("{\"pvopt\": 0, \"cases\": [{\"title\": \"A\"}]}"),
           std::string("case,title,freq,dmg,years,g,i,n\nA,T,1,2,10,0,0.05,3\nA,,0.5,3,,,,\nB,,1,1,,0,0,2\n"),
           std::string("case,freq,dmg,g,i,n\nA,1,2,0,0,1\nB,1,1,,,\n"),
           std::string("case,freq,dmg\nA,1,2\nB,1,1\nA,1,1\n"),
           std::string("   \n"),
       }) {
    // Adds the study's text to any failure below, which would otherwise not tell which entry of
    // the list it came from.
    SCOPED_TRACE(study);
    const Study whole = read_study(study, "study");
    ByteByByte text(study);
    StudyCases cases(text, "study");
    std::vector<StudyCase> read;
    // next fills c and gives false at the end or at an error. The same c is handed in each time,
    // so what a case leaves out must not linger from the one before. The error and pvopt are
    // compared after the loop, because both may depend on text behind the last case.
    for (StudyCase c; cases.next(c);) read.push_back(c);
    EXPECT_EQ(cases.error(), whole.error);
    EXPECT_EQ(cases.json(), whole.json);
    // After an error the two ways may differ in their cases: the whole study holds none, while the
    // reader may already have handed some out before it met the fault.
    if (!whole.error.empty()) continue;
    EXPECT_EQ(cases.pvopt(), whole.pvopt);
    EXPECT_EQ(cases.pvopt_line(), whole.pvopt_line);
    // Fatal, because the loop uses the same index for both lists.
    ASSERT_EQ(read.size(), whole.cases.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
      EXPECT_EQ(read[k].title, whole.cases[k].title);
      EXPECT_EQ(read[k].points.size(), whole.cases[k].points.size());
      EXPECT_EQ(read[k].years, whole.cases[k].years);
      EXPECT_EQ(read[k].point_lines, whole.cases[k].point_lines);
      EXPECT_EQ(read[k].has_economics, whole.cases[k].has_economics);
      EXPECT_EQ(read[k].g, whole.cases[k].g);
      EXPECT_EQ(read[k].n, whole.cases[k].n);
      EXPECT_EQ(read[k].line, whole.cases[k].line);
    }
  }
}

// The writer's faults, where the study holds the value.
TEST(StudyFaultText, PointsAtTheValue) {
  Study json = read_json_study(
      "{\"pvopt\": 0, \"cases\": [\n"
      " {\"title\": \"A\", \"points\": [\n"
      "   {\"freq\": 10, \"dmg\": 1},\n"
      "   {\"freq\": 1, \"dmg\": 1.2345678e-30}],\n"
      "  \"years\": []}]}");
  ASSERT_EQ(json.error, "");
  EXPECT_EQ(deck_from(json),
            "fault: 4: cases[0].points[1].dmg: case 1, point card 2: DMG 1.2345678e-30 has no text that fits in "
            "columns 11-20 (F10.2) and reads back as the same single");
  Study csv = read_csv_study("case,title,freq,dmg,years\nA,OK,1,1,10\nB,END OF IT,1,1,\n");
  ASSERT_EQ(csv.error, "");
  EXPECT_EQ(deck_from(csv), "fault: 3: case 2, the title card: the title begins with \"END \" and would be read as the END card");
  // A tab in a title is refused whichever reader took it in.
  const std::string tab = "the title card: the title holds a tab, which a run takes as one column";
  // A result of 0 means that the text begins with the expected words; what follows them is left
  // open. In the JSON the tab is written as an escape, in the CSV below it is a real tab inside
  // the cell.
  EXPECT_EQ(deck_from(read_json_study("{\"cases\": [\n{\"title\": \"A\\tB\", \"points\": [], \"years\": []}]}"))
                .find("fault: 2: cases[0].title: case 1, " + tab),
            0u);
  EXPECT_EQ(deck_from(read_csv_study("title,freq,dmg\nA\tB,1,1\n")).find("fault: 2: case 1, " + tab), 0u);
  std::string rows = "freq,dmg\n";
  for (int j = 0; j < 16; ++j) rows += "1,1\n";
  EXPECT_EQ(deck_from(read_csv_study(rows)), "fault: 17: case 1, the count card: NPT 16 is above the limit of 15 points");
}

}  // namespace
}  // namespace floodeval::analysis
