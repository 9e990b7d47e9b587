// Just enough JSON for the tests that read the exports: a document parsed
// into values whose numbers keep their text; any syntax error fails the
// test that parses it.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace floodeval::testing_files {

// Parses a JSON text by recursive descent into a tree whose nodes the tests then look up by member
// name. The parser keeps one position in the text, which every reader moves forward, and a sticky
// flag for the first error. An error also moves the position to the end of the text, so open loops
// stop and the callers unwind without further reports. Call document() once per parser, then ok()
// to learn whether the tree can be relied on.
struct Json {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  std::string text;                                      // number, string
  std::vector<Json> items;                               // array
  std::vector<std::pair<std::string, Json>> members;     // object, in order

  // The first member wins when a name occurs twice. A missing name fails the test but still
  // returns a null value with empty text, so chained lookups go on without a crash.
  const Json& operator[](const std::string& key) const {
    for (const auto& [k, v] : members) {
      if (k == key) return v;
    }
    ADD_FAILURE() << "no member " << key;
    static const Json none;
    return none;
  }
  bool has(const std::string& key) const {
    for (const auto& m : members) {
      if (m.first == key) return true;
    }
    return false;
  }
  // Converts the kept text straight to a single, so the result is not rounded through a double
  // first; empty text gives 0.
  float real() const { return std::strtof(text.c_str(), nullptr); }
};

class JsonParser {
 public:
  explicit JsonParser(const std::string& s) : s_(s) {}
  Json document() {
    Json v = value();
    space();
    // value() stops after one value, so "01" is caught here: the number ends after the 0 and the 1
    // is left over.
    if (at_ != s_.size()) fail("text after the document");
    return v;
  }
  bool ok() const { return ok_; }

 private:
  void fail(const char* what) {
    if (ok_) ADD_FAILURE() << what << " at byte " << at_;
    ok_ = false;
    at_ = s_.size();
  }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  // Skips white space even when the character does not match, so a false return may still have
  // moved the position.
  bool take(char ch) {
    space();
    if (at_ < s_.size() && s_[at_] == ch) return ++at_, true;
    return false;
  }
  void expect(char ch) {
    if (!take(ch)) fail("unexpected character");
  }
  std::string str() {
    expect('"');
    std::string out;
    while (at_ < s_.size() && s_[at_] != '"') {
      char ch = s_[at_++];
      if (static_cast<unsigned char>(ch) < 0x20) fail("control character in a string");
      if (ch == '\\') {
        if (at_ >= s_.size()) break;
        char e = s_[at_++];
        const std::string simple = "\"\\/bfnrt";
        if (e == 'u') {
          at_ += 4;
        } else if (simple.find(e) == std::string::npos) {
          fail("bad escape");
        }
        out += e == 'n' ? '\n' : e;
      } else {
        out += ch;
      }
    }
    // The loop also ends at the end of the text, and this is where an unclosed string is reported.
    expect('"');
    return out;
  }
  Json value() {
    Json v;
    space();
    if (at_ >= s_.size()) {
      fail("end of text");
      return v;
    }
    char ch = s_[at_];
    if (ch == '{') {
      v.kind = Json::object;
      ++at_;
      if (take('}')) return v;
      // A value must follow each comma, so "[1,]" fails as a bad number and "{"a":1,}" fails for
      // want of a quote.
      do {
        space();
        std::string k = str();
        expect(':');
        v.members.emplace_back(k, value());
      } while (take(','));
      expect('}');
    } else if (ch == '[') {
      v.kind = Json::array;
      ++at_;
      if (take(']')) return v;
      do v.items.push_back(value());
      while (take(','));
      expect(']');
    } else if (ch == '"') {
      v.kind = Json::string;
      v.text = str();
    } else if (s_.compare(at_, 4, "null") == 0) {
      at_ += 4;
    } else if (s_.compare(at_, 4, "true") == 0 || s_.compare(at_, 5, "false") == 0) {
      v.kind = Json::boolean;
      at_ += s_[at_] == 't' ? 4 : 5;
    } else {
      // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
      v.kind = Json::number;
      std::size_t start = at_;
      auto digits = [&] {
        std::size_t from = at_;
        while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
        return at_ - from;
      };
      if (s_[at_] == '-') ++at_;
      if (at_ < s_.size() && s_[at_] == '0') {
        ++at_;
      } else if (digits() == 0) {
        fail("bad number");
      }
      if (at_ < s_.size() && s_[at_] == '.') {
        ++at_;
        if (digits() == 0) fail("bad fraction");
      }
      if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
        ++at_;
        if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
        if (digits() == 0) fail("bad exponent");
      }
      v.text = s_.substr(start, at_ - start);
    }
    return v;
  }

  // A reference, not a copy: the text must outlive the parser.
  const std::string& s_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace floodeval::testing_files
