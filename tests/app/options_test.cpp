/*
 * Checks how command-line arguments become an Options value, and the texts printed for help and
 * version. A table of command lines goes through parse_options: a row that should parse is
 * compared by action, file names and check deck, a row that should fail by pieces of its error
 * text. A separate test reads the members that a batch fills, which the table does not cover. The
 * help text is held against option_table(), so the parser's option list and the printed help
 * cannot drift apart unnoticed.
 */
#include "app/options.h"

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "floodeval/version.h"

namespace floodeval::app {
namespace {

struct Case {
  // Views suffice here because the rows are built from string literals, which last as long as the
  // program.
  std::vector<std::string_view> arguments;
  Action action;
  std::vector<std::string> files;
  std::string_view error_part;  // for usage errors: a piece of the text
  // Rows without --check leave this out, and the comparison then demands that no check deck was
  // set.
  std::string_view check_deck = "";
};

// GoogleTest finds this by its name and argument type and uses it to show the row when a test
// fails. The quotes make an empty argument or a blank visible.
void PrintTo(const Case& c, std::ostream* os) {
  for (std::string_view argument : c.arguments) *os << " '" << argument << "'";
}

// The fixture adds nothing of its own; it exists to give TEST_P its GetParam() and to tie the
// table below to the test.
class ParseOptions : public testing::TestWithParam<Case> {};

TEST_P(ParseOptions, GivesActionAndFileNames) {
  const Case& c = GetParam();
  const Options o = parse_options(c.arguments);
  EXPECT_EQ(o.action, c.action);
  // After a usage error the file names and check deck are not compared, so the failing rows leave
  // them empty even when the line held some.
  if (c.action == Action::usage_error) {
    // The row gives a piece of the message, so the wording around it can change without touching
    // the table.
    EXPECT_NE(o.error.find(c.error_part), std::string::npos) << o.error;
    EXPECT_NE(o.error.find("--help"), std::string::npos) << o.error;
  } else {
    EXPECT_EQ(o.files, c.files);
    // Compared for any action that parses: "--check deck.dat --help" ends as help, yet still
    // carries deck.dat here.
    EXPECT_EQ(o.check_deck, c.check_deck);
    EXPECT_EQ(o.error, "");
  }
}

// Arguments are judged from left to right, and what comes first decides: "--help --no-such" is
// help, but "--no-such --help" is a usage error. The first "--" is dropped and what follows is a
// file name, so "deck -- -- -h" gives the files deck, -- and -h. An option that needs an argument
// takes the next one whatever it looks like, which makes "--help" the deck in "--check --help".
// Under --batch, --xlsx takes none, so a.xlsx after it becomes a deck.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptions,
    testing::Values(
        // Without options every argument is a file name, as it always was.
        Case{{}, Action::run, {}, ""},
        Case{{"deck.dat", "deck.report"}, Action::run, {"deck.dat", "deck.report"}, ""},
        Case{{"a", "b", "c"}, Action::run, {"a", "b", "c"}, ""},
        Case{{"-", "-x", "-hV", "-H", "-help"}, Action::run, {"-", "-x", "-hV", "-H", "-help"}, ""},
        Case{{"", " "}, Action::run, {"", " "}, ""},
        // The options themselves, anywhere on the line.
        Case{{"-h"}, Action::help, {}, ""},
        Case{{"--help"}, Action::help, {}, ""},
        Case{{"-V"}, Action::version, {}, ""},
        Case{{"--version"}, Action::version, {}, ""},
        Case{{"deck.dat", "--help"}, Action::help, {"deck.dat"}, ""},
        Case{{"--version", "--help"}, Action::version, {}, ""},
        Case{{"--help", "--no-such"}, Action::help, {}, ""},
        // "--" ends the options.
        Case{{"--", "--help"}, Action::run, {"--help"}, ""},
        Case{{"--"}, Action::run, {}, ""},
        Case{{"deck", "--", "--", "-h"}, Action::run, {"deck", "--", "-h"}, ""},
        // Usage errors name the argument.
        Case{{"--no-such"}, Action::usage_error, {}, "'--no-such'"},
        Case{{"deck.dat", "--helpp"}, Action::usage_error, {}, "'--helpp'"},
        Case{{"---help"}, Action::usage_error, {}, "'---help'"},
        Case{{"--no-such", "--help"}, Action::usage_error, {}, "'--no-such'"},
        Case{{"--help=yes"}, Action::usage_error, {}, "takes no argument"},
        // --check and its deck, in either form; nothing else to read.
        Case{{"--check", "deck.dat"}, Action::check, {}, "", "deck.dat"},
        Case{{"--check=deck.dat"}, Action::check, {}, "", "deck.dat"},
        Case{{"--check", "--help"}, Action::check, {}, "", "--help"},
        Case{{"--check", "-"}, Action::check, {}, "", "-"},
        Case{{"--check", "deck.dat", "--help"}, Action::help, {}, "", "deck.dat"},
        Case{{"--check"}, Action::usage_error, {}, "needs a DECK argument"},
        Case{{"--check", "a.dat", "b.dat"}, Action::usage_error, {}, "'b.dat'"},
        Case{{"a.dat", "--check", "b.dat"}, Action::usage_error, {}, "'a.dat'"},
        // An export names its file, once; an empty name would be no file at
        // all, and a second one would silently replace the first.
        Case{{"--json", "a.json", "deck.dat"}, Action::run, {"deck.dat"}, ""},
        Case{{"--json", "", "deck.dat"}, Action::usage_error, {}, "option '--json' names no FILE"},
        Case{{"--csv=", "deck.dat"}, Action::usage_error, {}, "option '--csv' names no FILE"},
        Case{{"--json", "a", "--json", "b"}, Action::usage_error, {}, "option '--json' is given twice"},
        Case{{"--html=a", "d", "--html", "a"}, Action::usage_error, {}, "option '--html' is given twice"},
        Case{{"--json", "a", "--json", ""}, Action::usage_error, {}, "option '--json' names no FILE"},
        Case{{"--json", "a", "--csv", "a"}, Action::run, {}, ""},
        // --write-deck and its study; the deck to write is the file name.
        Case{{"--write-deck", "s.json", "d.dat"}, Action::write_deck, {"d.dat"}, ""},
        Case{{"d.dat", "--write-deck=s.csv"}, Action::write_deck, {"d.dat"}, ""},
        Case{{"--write-deck"}, Action::usage_error, {}, "needs a STUDY argument"},
        // --batch: every file name a deck; "-j" an option only there.
        Case{{"--batch", "out", "a.dat", "b.dat"}, Action::batch, {"a.dat", "b.dat"}, ""},
        Case{{"a.dat", "--batch=out", "-j", "3", "b.dat"}, Action::batch, {"a.dat", "b.dat"}, ""},
        Case{{"--batch", "out", "--json", "--csv", "a.dat"}, Action::batch, {"a.dat"}, ""},
        Case{{"-j", "3"}, Action::run, {"-j", "3"}, ""},
        Case{{"--", "--batch", "out", "-j"}, Action::run, {"--batch", "out", "-j"}, ""},
        Case{{"--batch", "out"}, Action::usage_error, {}, "at least one DECK"},
        Case{{"--batch", "out", "--json=a.json", "a.dat"}, Action::usage_error, {}, "OUTDIR/<stem>.json"},
        Case{{"--batch", "out", "--check", "a.dat"}, Action::usage_error, {}, "--batch"},
        Case{{"--jobs", "2", "a.dat"}, Action::usage_error, {}, "--jobs needs --batch"},
        Case{{"--compare-with", "old", "a.dat"}, Action::usage_error, {}, "--compare-with needs --batch"},
        // --compare: the archived report as its argument, the new one the file name.
        Case{{"--compare", "old.report", "new.report"}, Action::compare, {"new.report"}, ""},
        Case{{"new.report", "--compare=old.report"}, Action::compare, {"new.report"}, ""},
        Case{{"--compare", "old.report"}, Action::usage_error, {}, "one report NEW"},
        Case{{"--compare", "old", "a", "b"}, Action::usage_error, {}, "one report NEW"},
        Case{{"--compare", "old", "new", "--csv", "x.csv"}, Action::usage_error, {}, "--csv"},
        Case{{"--compare", "old", "--batch", "out", "new"}, Action::usage_error, {}, "cannot be given with"},
        // The workbook and the costs: one run's exports.
        Case{{"--xlsx", "a.xlsx", "--costs", "c.csv", "d"}, Action::run, {"d"}, ""},
        Case{{"--costs", "c.csv", "d", "r"}, Action::usage_error, {}, "--costs needs an export"},
        Case{{"--check", "d", "--xlsx", "a.xlsx"}, Action::usage_error, {}, "--check writes no --xlsx file"},
        Case{{"--check", "d", "--costs", "c.csv"}, Action::usage_error, {}, "--check takes no --costs"},
        Case{{"--compare", "old", "new", "--xlsx", "a"}, Action::usage_error, {}, "--compare writes no --xlsx file"},
        Case{{"--batch", "out", "--costs", "c.csv", "a.dat"}, Action::usage_error, {}, "--batch takes no --costs"},
        // With --batch the workbook is the batch's, OUTDIR/summary.xlsx: a flag.
        Case{{"--batch", "out", "--xlsx", "a.dat"}, Action::batch, {"a.dat"}, ""},
        Case{{"--batch", "out", "--xlsx", "a.xlsx", "a.dat"}, Action::batch, {"a.xlsx", "a.dat"}, ""},
        Case{{"--batch", "out", "--xlsx=a.xlsx", "a.dat"}, Action::usage_error, {}, "OUTDIR/summary.xlsx"},
        Case{{"--batch", "out", "--xlsx", "--xlsx", "a.dat"}, Action::usage_error, {}, "'--xlsx' is given twice"},
        Case{{"--batch", "out", "--xlsx", "--costs", "c.csv", "a.dat"}, Action::usage_error, {}, "--batch takes no --costs"},
        Case{{"--xlsx", "", "d"}, Action::usage_error, {}, "option '--xlsx' names no FILE"}),
    [](const testing::TestParamInfo<Case>& i) {
      // The case's number and its arguments, in the characters a test name may hold.
      std::string name = std::to_string(i.index);
      // Row 0 has no arguments and is named "0"; row 1, "deck.dat deck.report", becomes
      // "1_deckxdat_deckxreport". The leading index keeps names unique where different punctuation
      // turns into the same x.
      for (std::string_view argument : i.param.arguments) {
        name += '_';
        // The cast matters because isalnum is undefined for a negative char other than EOF.
        for (char c : argument) name += std::isalnum(static_cast<unsigned char>(c)) ? c : 'x';
      }
      return name;
    });

// With --batch the exports are asked for, not named: each member holds its
// option's name; the other batch options keep their arguments.
TEST(ParseOptions, BatchKeepsItsFolderJobsArchiveAndExports) {
  // The line mixes the forms an option can take: an argument after a space, one after "=", a short
  // option, and an export given as a bare flag.
  const std::vector<std::string_view> arguments{"--batch", "out", "--html", "-j", "4", "--compare-with=archive", "a.dat"};
  const Options o = parse_options(arguments);
  // Stops here if the line did not parse as a batch, since the members below would then say
  // nothing useful; the error text shows why.
  ASSERT_EQ(o.action, Action::batch) << o.error;
  EXPECT_EQ(o.batch_folder, "out");
  // The job count is still text at this point, as it was typed.
  EXPECT_EQ(o.jobs, "4");
  EXPECT_EQ(o.compare_archive, "archive");
  EXPECT_EQ(o.html_file, "--html");
  // An empty member means the export was not asked for, which is why the bare flag above has to
  // leave something non-empty behind.
  EXPECT_EQ(o.json_file, "");
  EXPECT_EQ(o.csv_file, "");
}

TEST(HelpText, ListsEveryOptionOnALineOfItsOwn) {
  const std::string help = help_text();
  // Walking the table means an option added to it is tested here without a change to this test.
  for (const OptionRow& row : option_table()) {
    const std::string name = "--" + std::string(row.long_name);
    int lines = 0;
    // A new stream for each row, because getline has read the previous one to its end.
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
      // The name alone would not do: a search for "--compare" also finds "--compare-with". Asking
      // for the row's help text on the same line tells them apart, and fails if the two are ever
      // split over two lines.
      if (line.find(name) != std::string::npos && line.find(row.help) != std::string::npos) ++lines;
    }
    // Exactly one, so an option missing from the help fails as well as one listed twice.
    EXPECT_EQ(lines, 1) << name << "\n" << help;
  }
  // These pieces belong to the text around the option list, which the loop over the table does not
  // look at.
  for (std::string_view part : {"Usage: floodeval", "DECK", "REPORT", "Exit status", "See floodeval(1)."}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
}

TEST(VersionText, IsTheProjectVersionOnOneLine) {
  // Compared whole, so the single newline at the end is part of what is promised.
  EXPECT_EQ(version_text(), "floodeval " + std::string(version) + "\n");
  // X.Y.Z
  int dots = 0;
  for (char c : version) {
    if (c == '.') {
      ++dots;
    } else {
      // Anything but digits and dots fails, so a suffix such as "-rc1" is not accepted.
      EXPECT_TRUE(c >= '0' && c <= '9') << version;
    }
  }
  // Two dots make three parts: "1.2.3" passes, "1.2" does not.
  EXPECT_EQ(dots, 2) << version;
}

}  // namespace
}  // namespace floodeval::app
