// The splitting of a whole command line into the program's arguments.
#include "platform/command_line.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace floodeval::platform {
namespace {

struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> arguments;
};

// The name alone: the test listing does not survive every character of a line.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArgumentsAfterTheProgramName) {
  EXPECT_EQ(split_command_line(GetParam().line), GetParam().arguments) << GetParam().line;
}

const SplitCase split_cases[] = {
    {"NoArguments", "floodeval", {}},
    {"OnlyBlanksAndTabs", "floodeval   \t ", {}},
    {"TwoNames", "floodeval deck.dat report.txt", {"deck.dat", "report.txt"}},
    {"RunsOfBlanksAndTabs", "floodeval \t deck.dat\t\treport.txt  ", {"deck.dat", "report.txt"}},
    // A quoted program name may hold blanks; its quotes end it.
    {"QuotedProgramName", "\"C:\\Program Files\\floodeval.exe\" deck.dat", {"deck.dat"}},
    {"UnclosedProgramName", "\"unclosed name deck.dat", {}},
    // Quotes keep blanks and tabs in one argument and are dropped.
    {"QuotedBlanksAndTabs", "floodeval \"my deck.dat\" \"a\tb\"", {"my deck.dat", "a\tb"}},
    {"QuotesInsideAnArgument", "floodeval ab\"c d\"e", {"abc de"}},
    // An empty pair of quotes is an empty argument, which still counts.
    {"EmptyQuotes", "floodeval \"\" report.txt", {"", "report.txt"}},
    {"TwoEmptyPairsTogether", "floodeval \"\"\"\"", {""}},
    {"UnclosedQuote", "floodeval \"open to the end", {"open to the end"}},
    // Backslashes are ordinary characters except before a quote.
    {"BackslashesInPaths", "floodeval C:\\decks\\a.dat \\\\server\\share\\",
     {"C:\\decks\\a.dat", "\\\\server\\share\\"}},
    {"TwoBackslashesThenAnOpeningQuote", "floodeval a\\\\\"b c\"", {"a\\b c"}},
    {"OneBackslashThenALiteralQuote", "floodeval a\\\"b", {"a\"b"}},
    {"ThreeBackslashesThenALiteralQuote", "floodeval a\\\\\\\"b", {"a\\\"b"}},
    {"QuotedFolderEndingInABackslash", "floodeval \"C:\\my decks\\\\\" next", {"C:\\my decks\\", "next"}},
};

INSTANTIATE_TEST_SUITE_P(Lines, SplitCommandLine, ::testing::ValuesIn(split_cases),
                         [](const ::testing::TestParamInfo<SplitCase>& c) { return c.param.name; });

}  // namespace
}  // namespace floodeval::platform
