// The pages of golden runs parse as XML: every element closed in order,
// attributes quoted, only the five predefined entities and numeric ones,
// no raw '<' or '&' in text, one root element after the doctype.
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty string; the golden test asserts on that before it
// parses.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cast matters because isalnum is undefined for negative values, which bytes above 0x7F give
// where char is signed.
bool is_name_char(char ch) {
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == ':' || ch == '_' || ch == '.';
}

// The first fault of well-formedness, or empty.
std::string xml_fault(const std::string& s) {
  // Index of the next unread byte. The lambdas below capture it by reference, so where() reports
  // the position at the moment of the fault.
  std::size_t at = 0;
  const std::string doctype = "<!DOCTYPE html>";
  if (s.compare(0, doctype.size(), doctype) != 0) return "no doctype at the start";
  at = doctype.size();
  std::vector<std::string> open;
  int roots = 0;
  auto where = [&] { return " at byte " + std::to_string(at); };
  auto entity = [&]() -> bool {  // at '&'
    std::size_t end = s.find(';', at);
    // For "&quot;" the distance is 5. The limit keeps a stray '&' from pairing with a semicolon
    // far along in the text.
    if (end == std::string::npos || end - at > 8) return false;
    const std::string name = s.substr(at + 1, end - at - 1);
    // Decimal references only: "&#39;" passes, while "&#x27;" fails on its 'x' and "&#;" on its
    // length.
    bool numeric = name.size() > 1 && name[0] == '#' &&
                   name.find_first_not_of("0123456789", 1) == std::string::npos;
    if (!numeric && name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") return false;
    // Moves only on success, so a bad entity is reported at its '&'.
    at = end + 1;
    return true;
  };
  while (at < s.size()) {
    char ch = s[at];
    if (ch == '&') {
      if (!entity()) return "bad entity" + where();
      continue;
    }
    if (ch != '<') {
      // Whitespace may stand outside the root, such as the newline after the doctype or after the
      // last tag.
      if (open.empty() && !std::isspace(static_cast<unsigned char>(ch))) return "text outside the root" + where();
      ++at;
      continue;
    }
    ++at;
    const bool closing = at < s.size() && s[at] == '/';
    if (closing) ++at;
    std::size_t name_start = at;
    while (at < s.size() && is_name_char(s[at])) ++at;
    const std::string name = s.substr(name_start, at - name_start);
    if (name.empty()) return "a '<' that starts no tag" + where();
    if (closing) {
      // The innermost open element must match: in "<html><p>a</html>" the top of the stack is "p",
      // so "html" is refused.
      if (open.empty() || open.back() != name) return "</" + name + "> closes nothing open" + where();
      open.pop_back();
      if (at >= s.size() || s[at] != '>') return "junk in </" + name + ">" + where();
      ++at;
      continue;
    }
    // Attributes: name="value" with a quoted value.
    for (;;) {
      while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
      if (at >= s.size()) return "tag <" + name + "> never ends";
      if (s[at] == '>' || s[at] == '/') break;
      std::size_t a = at;
      while (at < s.size() && is_name_char(s[at])) ++at;
      // Reading s[at + 1] is defined even at the last byte, since a const string gives a null
      // character at index size().
      if (a == at || at >= s.size() || s[at] != '=' || s[at + 1] != '"') return "unquoted attribute in <" + name + ">" + where();
      at += 2;
      while (at < s.size() && s[at] != '"') {
        if (s[at] == '<') return "'<' in an attribute" + where();
        if (s[at] == '&') {
          if (!entity()) return "bad entity in an attribute" + where();
        } else {
          ++at;
        }
      }
      // Steps over the closing quote. If the value ran to the end of the text, this goes past it
      // and the next pass reports a tag that never ends.
      ++at;
    }
    // The count rises only when nothing is open, so nested elements leave it alone and a
    // self-closed root still counts.
    if (open.empty() && ++roots > 1) return "a second root element" + where();
    if (s[at] == '/') {
      if (s[at + 1] != '>') return "junk after '/' in <" + name + ">" + where();
      // A self-closed element is never pushed, so no closing tag is expected for it.
      at += 2;
    } else {
      ++at;
      open.push_back(name);
      // The style element's text holds no markup.
      if (name == "style") {
        std::size_t end = s.find("</style>", at);
        if (end == std::string::npos) return "<style> never closed";
        if (s.substr(at, end - at).find_first_of("<&") != std::string::npos) return "markup in <style>";
        // Stops at "</style>" itself, leaving the main loop to match it and pop the element.
        at = end;
      }
    }
  }
  if (!open.empty()) return "<" + open.back() + "> never closed";
  return roots == 1 ? "" : "no root element";
}

// Guards against a checker that accepts everything: each faulty body must give some message,
// whichever it is, and the last one must give none.
TEST(ExportMarkup, TheCheckFindsFaults) {
  const std::string head = "<!DOCTYPE html>\n";
  const char* faulty[] = {"<html><p>a</html>", "<html><br></html>", "<html a=b></html>", "<html>&nbsp;</html>",
                          "<html>a < b</html>", "<html></html><html></html>", "<html>"};
  for (const char* body : faulty) EXPECT_NE(xml_fault(head + body), "") << body;
  EXPECT_EQ(xml_fault(head + "<html lang=\"en\"><p>a &amp; b<br/></p></html>\n"), "");
}

class ExportMarkup : public testing::TestWithParam<const char*> {};

TEST_P(ExportMarkup, PageIsWellFormedXml) {
  const std::string page = read_file(std::string(FLOODEVAL_GOLDEN_DIR) + "/" + GetParam() + "/expected/out.html");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(xml_fault(page), "");
}

// Each value is a directory under FLOODEVAL_GOLDEN_DIR that must hold expected/out.html.
INSTANTIATE_TEST_SUITE_P(Golden, ExportMarkup, testing::Values("exports_example", "exports_deck_ends_mid_case"));

}  // namespace
