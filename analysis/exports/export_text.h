// Text pieces the three exports share: the title as a reader sees it,
// text made valid UTF-8, the quoting of each file kind.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/decks/shortest_real.h"
#include "runtime/library_compat.h"

namespace floodeval::analysis {

// `bytes` as valid UTF-8: well-formed sequences pass, every other byte
// becomes U+FFFD, and so does every control character but tab and line
// feed (a carriage return included), which none of the three formats can
// carry as it stands.
std::string as_utf8(std::string_view bytes);

// A JSON string, quotes included, of text that is valid UTF-8.
void append_json_string(std::string& out, std::string_view utf8);

// Text for HTML element content and attribute values.
void append_html_escaped(std::string& out, std::string_view utf8);

// A real as the exports write it: the shortest decimal that reads back to
// the same single. `none` stands for a value without a decimal form.
void append_real(std::string& out, float v, std::string_view none);

void append_integer(std::string& out, long long v);

// Text formed in place, in room the writer has made for a whole case: a
// case's text is put together without a check or a call per piece, then
// appended at once.
struct Cursor {
  char* at;

  template <std::size_t n>
  void put(const char (&literal)[n]) {
    std::memcpy(at, literal, n - 1);
    at += n - 1;
  }
  void put(std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  void put(char ch) { *at++ = ch; }
  void integer(long long v) { at = std::to_chars(at, at + 24, v).ptr; }
  // A double as its shortest text that reads back to it; `none` stands
  // for a value without a decimal form.
  template <std::size_t n>
  void decimal(double v, const char (&none)[n]) {
    if (std::isfinite(v)) {
      at = compat::to_chars(at, at + 32, v).ptr;
    } else {
      put(none);
    }
  }
  // `none` stands for a value without a decimal form.
  template <std::size_t n>
  void real(float v, const char (&none)[n]) {
    if (std::isfinite(v)) {
      at += shortest_real(v, at);
    } else {
      put(none);
    }
  }
};

// Room for the text of any one case in JSON or CSV: the widest case (15
// points, 5 levels, 80 years, a title of 80 bytes that each become an
// escaped replacement character) takes less than half of it.
using CaseRoom = std::array<char, 32 * 1024>;

// A JSON string, quotes included, of text that is valid UTF-8.
void put_json_string(Cursor& out, std::string_view utf8);

}  // namespace floodeval::analysis
