// The text of tables read strictly, with the line of each mistake: the
// text walked through a window that need not hold all of it, a JSON walker
// that checks a document in one pass and hands each member or item to its
// reader, and CSV records as RFC 4180 gives them. The study readers and
// the costs reader stand on them.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/decks/nearest_single.h"
#include "runtime/library_compat.h"

namespace floodeval::analysis {

// A message is one line, whatever text of the table it quotes: a line
// end in a key, a cell or a title is shown as its escape.
std::string one_line(std::string message);

// What a reader says of text where a number is needed, quotes around it:
// "\"3,5\" is not a number (decimals are written with a point: ...)".
std::string not_a_number(const std::string& text, bool whole);

// A table's text as it is read, piece by piece.
class TableText {
 public:
  virtual ~TableText() = default;
  // Up to `size` bytes into `buffer`; 0 at the end of the text.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  // Back to the start of the text, for a second look after an error;
  // false where it cannot go back.
  virtual bool rewind() = 0;
};

// A table's text as the readers walk it, by its positions from the
// start: all of it when it is in memory, else a window read piece by
// piece that holds the text from the token being read on.
class Window {
 public:
  explicit Window(std::string_view text) : data_(text.data()), end_(text.size()) {}
  explicit Window(TableText& source) : source_(&source) {}
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  [[gnu::always_inline]] bool has(std::size_t at) { return at < end_ || more(at); }
  // Only where has(at) is true.
  char operator[](std::size_t at) const { return data_[at - base_]; }
  // Valid until has() is asked again.
  std::string_view substr(std::size_t from, std::size_t n) const { return {data_ + (from - base_), n}; }
  // Nothing before `at` is looked at again.
  void keep_from(std::size_t at) { kept_ = at; }
  // A window over the same text from its start, when the text can go
  // back there.
  std::unique_ptr<Window> again() const {
    if (source_ == nullptr) return std::make_unique<Window>(std::string_view(data_, end_));
    if (!source_->rewind()) return nullptr;
    return std::make_unique<Window>(*source_);
  }

 private:
  static constexpr std::size_t piece = std::size_t{1} << 16;
  TableText* source_ = nullptr;
  const char* data_ = nullptr;
  std::size_t base_ = 0;  // the position of data_[0]
  std::size_t end_ = 0;   // the position after the last byte held
  std::size_t kept_ = 0;
  std::string held_;
  bool ended_ = false;

  [[gnu::noinline]] bool more(std::size_t at) {
    while (source_ != nullptr && !ended_ && at >= end_) {
      if (kept_ > base_ + held_.size() / 2) {
        held_.erase(0, kept_ - base_);
        base_ = kept_;
      }
      const std::size_t size = held_.size();
      held_.resize(size + piece);
      const std::size_t got = source_->read(held_.data() + size, piece);
      held_.resize(size + got);
      ended_ = got == 0;
      data_ = held_.data();
      end_ = base_ + held_.size();
    }
    return at < end_;
  }
};

// Where a text begins after a byte-order mark.
std::size_t after_mark(Window& text);

// Whether a table's name ends in ".json", in any letter case.
bool named_json(std::string_view name);

// --- JSON

// The walk of one document. fail() keeps the first mistake as "LINE: PATH:
// message"; every step returns false once one is kept. A reader derives
// from it and reads the members it knows, passing over or refusing the
// rest.
class JsonWalker {
 public:
  const std::string& error() const { return error_; }

 protected:
  explicit JsonWalker(std::unique_ptr<Window> text, std::size_t from = 0)
      : text_(std::move(text)), s_(*text_), at_(from) {}

  std::unique_ptr<Window> text_;
  Window& s_;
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
    for (; s_.has(at_); ++at_) {
      const char c = s_[at_];
      if (c == '\n') {
        ++line_;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        break;
      }
    }
    // A token begins here: nothing before it is looked at again.
    s_.keep_from(at_);
  }

  bool at_char(char c) { return s_.has(at_) && s_[at_] == c; }

  std::string found() {
    if (!s_.has(at_)) return "the end of the text";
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
      if (!s_.has(at_)) return fail("a \\u escape needs four hexadecimal digits");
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
      if (!s_.has(at_)) return fail("a string is not closed");
      const char c = s_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 32) return fail("a control character in a string must be escaped");
      if (c != '\\') {
        const std::size_t from = at_;
        while (s_.has(at_) && s_[at_] != '"' && s_[at_] != '\\' && static_cast<unsigned char>(s_[at_]) >= 32) ++at_;
        if (out != nullptr) out->append(s_.substr(from, at_ - from));
        continue;
      }
      ++at_;
      if (!s_.has(at_)) return fail("a string is not closed");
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
            if (!s_.has(at_ + 1) || s_[at_] != '\\' || s_[at_ + 1] != 'u') {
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
      while (s_.has(at_) && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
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

  // A string where a number is needed: its text is named, and a number
  // in quotes is told so.
  bool quoted_number(bool whole) {
    std::string text;
    if (!string(&text)) return false;
    std::int32_t ignored = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), ignored);
    const bool number = whole ? r.ec == std::errc{} && r.ptr == text.data() + text.size() && !text.empty()
                              : nearest_single(text).kind == SingleText::number;
    if (number) return fail("\"" + text + "\" is a string; a number is written without quotes");
    return fail(not_a_number(text, whole));
  }

  bool real(float& v) {
    std::string_view text;
    if (at_char('n')) return fail("is null; a number is needed here");
    if (at_char('"')) return quoted_number(false);
    if (!number_text(text)) return false;
    const NearestSingle r = nearest_single(text);
    if (r.kind != SingleText::number) return fail(std::string(text) + " lies outside the range of a single-precision real");
    v = r.value;
    return true;
  }

  bool integer(std::int32_t& v) {
    std::string_view text;
    if (at_char('n')) return fail("is null; a whole number is needed here");
    if (at_char('"')) return quoted_number(true);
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
    if (at_char('"')) return quoted_number(false);
    if (!number_text(text)) return false;
    const auto r = compat::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc{}) return fail(std::string(text) + " lies outside the range of a real");
    return true;
  }

  bool word(std::string_view w) {
    for (std::size_t k = 0; k < w.size(); ++k) {
      if (!s_.has(at_ + k) || s_[at_ + k] != w[k]) return fail("expected a JSON value, found " + found());
    }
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
  CsvRecords(Window& s, std::size_t from) : s_(s), at_(from) {}

  std::string error;

  // The next record into `record`; false at the end or on an error.
  bool next(CsvRecord& record) {
    s_.keep_from(at_);
    if (!s_.has(at_) || !error.empty()) return false;
    record.line = line_;
    record.cells.clear();
    std::string cell;
    for (;;) {
      if (s_.has(at_) && s_[at_] == '"') {
        if (!quoted(cell)) return false;
      } else {
        while (s_.has(at_) && s_[at_] != ',' && s_[at_] != '\n' && s_[at_] != '\r') {
          if (s_[at_] == '"') return fail(line_, "a quote inside a cell that does not begin with one");
          cell += s_[at_++];
        }
      }
      record.cells.push_back(std::move(cell));
      cell.clear();
      if (s_.has(at_) && s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (s_.has(at_) && s_[at_] == '\r') ++at_;
      if (s_.has(at_) && s_[at_] == '\n') ++at_;
      ++line_;
      return true;
    }
  }

 private:
  Window& s_;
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
      if (!s_.has(at_)) return fail(opened, "a quoted cell is not closed");
      if (s_[at_] == '"') {
        if (s_.has(at_ + 1) && s_[at_ + 1] == '"') {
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
    while (s_.has(at_) && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
    if (s_.has(at_) && s_[at_] != ',' && s_[at_] != '\n' && s_[at_] != '\r') {
      return fail(line_, "text after the closing quote of a cell");
    }
    return true;
  }
};

// The cell without the blanks and tabs around it.
std::string trimmed(std::string_view cell);

// A record of cells that are all blank.
bool blank(const CsvRecord& r);

// Where a number's text begins once a leading '+' (which a spreadsheet
// may write) is passed; null for a sign after it.
const char* after_plus(const std::string& text);

// A whole number as a spreadsheet may write it (a leading '+' allowed);
// false when the text is not one or lies outside 32 bits.
bool whole_number(const std::string& text, std::int32_t& v);

}  // namespace floodeval::analysis
