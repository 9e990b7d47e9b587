// The text of tables read strictly, with the line of each mistake: a
// JSON walker that checks a document in one pass and hands each member or
// item to its caller, and CSV records as RFC 4180 gives them. The study
// readers and the costs reader stand on both.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/nearest_single.h"

namespace floodeval::analysis {

// A message is one line, whatever text of the table it quotes: a line
// end in a key, a cell or a title is shown as its escape.
std::string one_line(std::string message);

// --- JSON

// The walk of one document. fail() keeps the first mistake as "LINE: PATH:
// message"; every step returns false once one is kept. A reader derives
// from it and reads the members it knows, passing over or refusing the rest.
class JsonWalker {
 public:
  explicit JsonWalker(std::string_view text) : s_(text) {}
  const std::string& error() const { return error_; }

 protected:
  bool fail(const std::string& message) {
    if (error_.empty()) {
      error_ = std::to_string(line_) + ": ";
      std::string path;
      for (const Segment& segment : path_) {
        if (segment.index < 0) {
          path += "[" + std::to_string(-1 - segment.index) + "]";
        } else {
          path += (path.empty() ? "" : ".") + segment.key;
        }
      }
      if (!path.empty()) error_ += path + ": ";
      error_ = one_line(error_ + message);
    }
    return false;
  }

  bool once(bool& seen, std::string_view key) {
    if (seen) return fail("\"" + std::string(key) + "\" is given twice");
    seen = true;
    return true;
  }

  void blanks() {
    for (; at_ < s_.size(); ++at_) {
      const char c = s_[at_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        break;
      }
    }
  }

  bool at_char(char c) const { return at_ < s_.size() && s_[at_] == c; }

  std::string found() const {
    if (at_ >= s_.size()) return "the end of the text";
    const auto c = static_cast<unsigned char>(s_[at_]);
    if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return std::string("the byte ") + hex;
    }
    return "'" + std::string(1, static_cast<char>(c)) + "'";
  }

  // The reader at a container's opening bracket: false when it is
  // empty and closed again at once.
  bool open(char close) {
    ++at_;
    ++depth_;
    blanks();
    if (!at_char(close)) return true;
    ++at_;
    --depth_;
    return false;
  }

  // After a member or an item: a ',' goes on, `close` ends the container.
  bool separator(char close, const char* after, bool& closed) {
    blanks();
    closed = at_char(close);
    if (at_char(',') || closed) {
      ++at_;
      if (closed) --depth_;
      return true;
    }
    return fail(std::string("expected ',' or '") + close + "' after " + after + ", found " + found());
  }

  // Members of an object, the reader at its '{'; `member` reads the value.
  template <class Member>
  bool object(Member member) {
    if (depth_ >= max_depth) return fail("the document is nested too deep");
    if (!open('}')) return true;
    for (bool closed = false; !closed;) {
      blanks();
      if (!at_char('"')) return fail("expected a member name in double quotes, found " + found());
      path_.push_back({});
      std::string& key = path_.back().key;
      if (!string(&key)) return false;
      blanks();
      if (!at_char(':')) return fail("expected ':' after \"" + key + "\", found " + found());
      ++at_;
      blanks();
      if (!member(std::string_view(key))) return false;
      path_.pop_back();
      if (!separator('}', "a member", closed)) return false;
    }
    return true;
  }

  template <class Item>
  bool array(Item item) {
    if (!at_char('[')) return fail("expected a list [...], found " + found());
    if (depth_ >= max_depth) return fail("the document is nested too deep");
    if (!open(']')) return true;
    bool closed = false;
    for (std::size_t index = 0; !closed; ++index) {
      blanks();
      if (index > 0 && at_char(']')) return fail("a list item is missing after the last ','");
      path_.push_back({{}, -1 - static_cast<long long>(index)});
      if (!item(index)) return false;
      path_.pop_back();
      if (!separator(']', "a list item", closed)) return false;
    }
    return true;
  }

  static void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool hex4(std::uint32_t& code) {
    code = 0;
    for (int k = 0; k < 4; ++k, ++at_) {
      if (at_ >= s_.size()) return fail("a \\u escape needs four hexadecimal digits");
      const char c = s_[at_];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return fail("a \\u escape needs four hexadecimal digits, found " + found());
      code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // A string's text into `out`, or only checked when `out` is null.
  bool string(std::string* out) {
    ++at_;
    for (;;) {
      if (at_ >= s_.size()) return fail("a string is not closed");
      const char c = s_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 32) return fail("a control character in a string must be escaped");
      if (c != '\\') {
        const std::size_t from = at_;
        while (at_ < s_.size() && s_[at_] != '"' && s_[at_] != '\\' && static_cast<unsigned char>(s_[at_]) >= 32) ++at_;
        if (out != nullptr) out->append(s_.substr(from, at_ - from));
        continue;
      }
      ++at_;
      if (at_ >= s_.size()) return fail("a string is not closed");
      const char e = s_[at_++];
      std::string ignored;
      std::string& text = out != nullptr ? *out : ignored;
      switch (e) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case '/': text += '/'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (at_ + 1 >= s_.size() || s_[at_] != '\\' || s_[at_ + 1] != 'u') {
              return fail("a \\u escape of a high surrogate needs its low surrogate");
            }
            at_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("a \\u escape of a high surrogate needs its low surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail("a \\u escape of a low surrogate stands alone");
          }
          append_utf8(text, code);
          break;
        }
        default: --at_; return fail("unknown escape \\" + found().substr(1, 1) + " in a string");
      }
    }
  }

  // A number's text, checked against JSON's grammar.
  bool number_text(std::string_view& text) {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (at_char('-')) ++at_;
    if (at_char('0')) {
      ++at_;
    } else if (!digits()) {
      at_ = start;
      return fail("expected a number, found " + found());
    }
    if (at_char('.')) {
      ++at_;
      if (!digits()) return fail("a number needs digits after its decimal point");
    }
    if (at_char('e') || at_char('E')) {
      ++at_;
      if (at_char('+') || at_char('-')) ++at_;
      if (!digits()) return fail("a number needs digits in its exponent");
    }
    text = s_.substr(start, at_ - start);
    return true;
  }

  bool real(float& v) {
    std::string_view text;
    if (at_char('n')) return fail("is null; a number is needed here");
    if (!number_text(text)) return false;
    const NearestSingle r = nearest_single(text);
    if (r.kind != SingleText::number) return fail(std::string(text) + " lies outside the range of a single-precision real");
    v = r.value;
    return true;
  }

  bool integer(std::int32_t& v) {
    std::string_view text;
    if (at_char('n')) return fail("is null; a whole number is needed here");
    if (!number_text(text)) return false;
    if (text.find_first_of(".eE") != std::string_view::npos) return fail(std::string(text) + " is not a whole number");
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{}) return fail(std::string(text) + " lies outside the range of a whole number");
    return true;
  }

  // A number as the double nearest to its text.
  bool decimal(double& v) {
    std::string_view text;
    if (at_char('n')) return fail("is null; a number is needed here");
    if (at_char('"')) return fail("is a string; a number is written without quotes");
    if (!number_text(text)) return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{}) return fail(std::string(text) + " lies outside the range of a real");
    return true;
  }

  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return fail("expected a JSON value, found " + found());
    at_ += w.size();
    return true;
  }

  bool skip_value() {
    if (at_char('{')) return object([&](std::string_view) { return skip_value(); });
    if (at_char('[')) return array([&](std::size_t) { return skip_value(); });
    if (at_char('"')) return string(nullptr);
    if (at_char('t')) return word("true");
    if (at_char('f')) return word("false");
    if (at_char('n')) return word("null");
    std::string_view ignored;
    return number_text(ignored);
  }

  std::string_view s_;
  std::size_t at_ = 0;
  int line_ = 1;
  // Where the reader is, built into a text only for a message: member
  // names, and list indexes as -1 - index.
  struct Segment {
    std::string key;
    long long index = 0;
  };
  std::vector<Segment> path_;
  std::string error_;
  int depth_ = 0;
  static constexpr int max_depth = 200;
};

// --- CSV

struct CsvRecord {
  int line = 0;
  std::vector<std::string> cells;
};

// Records as RFC 4180 gives them, one at a time: cells in double quotes
// may hold commas, line ends and doubled quotes. A byte-order mark at the
// start is dropped.
class CsvRecords {
 public:
  explicit CsvRecords(std::string_view s) : s_(s.starts_with("\xEF\xBB\xBF") ? s.substr(3) : s) {}

  std::string error;

  // The next record into `record`; false at the end or on an error.
  bool next(CsvRecord& record) {
    if (at_ >= s_.size() || !error.empty()) return false;
    record.line = line_;
    record.cells.clear();
    std::string cell;
    for (;;) {
      if (at_ < s_.size() && s_[at_] == '"') {
        if (!quoted(cell)) return false;
      } else {
        while (at_ < s_.size() && s_[at_] != ',' && s_[at_] != '\n' && s_[at_] != '\r') {
          if (s_[at_] == '"') return fail(line_, "a quote inside a cell that does not begin with one");
          cell += s_[at_++];
        }
      }
      record.cells.push_back(std::move(cell));
      cell.clear();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < s_.size() && s_[at_] == '\r') ++at_;
      if (at_ < s_.size() && s_[at_] == '\n') ++at_;
      ++line_;
      return true;
    }
  }

 private:
  std::string_view s_;
  std::size_t at_ = 0;
  int line_ = 1;

  bool fail(int line, const char* message) {
    error = std::to_string(line) + ": " + message;
    return false;
  }

  bool quoted(std::string& cell) {
    const int opened = line_;
    ++at_;
    for (;;) {
      if (at_ >= s_.size()) return fail(opened, "a quoted cell is not closed");
      if (s_[at_] == '"') {
        if (at_ + 1 < s_.size() && s_[at_ + 1] == '"') {
          cell += '"';
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      if (s_[at_] == '\n') ++line_;
      cell += s_[at_++];
    }
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    if (at_ < s_.size() && s_[at_] != ',' && s_[at_] != '\n' && s_[at_] != '\r') {
      return fail(line_, "text after the closing quote of a cell");
    }
    return true;
  }
};

// The cell without the blanks and tabs around it.
std::string trimmed(std::string_view cell);

// Where a number's text begins once a leading '+' (which a spreadsheet
// may write) is passed; null for a sign after it.
const char* after_plus(const std::string& text);

// A whole number as a spreadsheet may write it (a leading '+' allowed);
// false when the text is not one or lies outside 32 bits.
bool whole_number(const std::string& text, std::int32_t& v);

bool blank(const CsvRecord& r);

}  // namespace floodeval::analysis
