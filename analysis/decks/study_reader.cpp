// The two study readers. The JSON reader is a strict parser of its own
// that walks the document once, keeping the study's fields and checking
// (but not keeping) everything else, so that a run's whole --json output,
// year tables and all, is read in one pass with little memory.
#include "analysis/decks/study_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "analysis/model/case_data.h"
#include "analysis/decks/nearest_single.h"
#include "recordio/file_naming.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

// A message is one line, whatever text of the study it quotes: a line
// end in a key, a cell or a title is shown as its escape.
std::string one_line(std::string message) {
  for (std::size_t at = message.find_first_of("\n\r"); at != std::string::npos;
       at = message.find_first_of("\n\r", at + 2)) {
    message.replace(at, 1, message[at] == '\n' ? "\\n" : "\\r");
  }
  return message;
}

// What a reader says of text where a number is needed, quotes around it:
// "\"3,5\" is not a number (decimals are written with a point: ...)".
std::string not_a_number(const std::string& text, bool whole) {
  if (whole) return "\"" + text + "\" is not a whole number";
  const bool comma = text.find(',') != std::string::npos;
  return "\"" + text + "\" is not a number" + (comma ? " (decimals are written with a point: 0.5, not 0,5)" : "");
}

// --- the text

// The study's text as the readers walk it, by its positions from the
// start: all of it when it is in memory, else a window read piece by
// piece that holds the text from the token being read on.
class Window {
 public:
  explicit Window(std::string_view text) : data_(text.data()), end_(text.size()) {}
  explicit Window(StudyText& source) : source_(&source) {}
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  [[gnu::always_inline]] bool has(std::size_t at) { return at < end_ || more(at); }
  // Only where has(at) is true.
  char operator[](std::size_t at) const { return data_[at - base_]; }
  // Valid until has() is asked again.
  std::string_view substr(std::size_t from, std::size_t n) const { return {data_ + (from - base_), n}; }
  // Nothing before `at` is looked at again.
  void keep_from(std::size_t at) { kept_ = at; }
  // The bytes held: those of positions base to end - 1, from `data`.
  void held(const char*& data, std::size_t& base, std::size_t& end) const {
    data = data_;
    base = base_;
    end = end_;
  }
  // A window over the same text from its start, when the text can go
  // back there.
  std::unique_ptr<Window> again() const {
    if (source_ == nullptr) return std::make_unique<Window>(std::string_view(data_, end_));
    if (!source_->rewind()) return nullptr;
    return std::make_unique<Window>(*source_);
  }

 private:
  static constexpr std::size_t piece = std::size_t{1} << 16;
  StudyText* source_ = nullptr;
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

// --- JSON

// The bytes of a value from a position of the window on, as one scan
// passes over them, up to a reach from where it began: the window holds
// them all (nothing is let go while the scan goes on), so that the walk
// can go over them again.
class Scan {
 public:
  static constexpr std::size_t reach = std::size_t{1} << 18;

  Scan(Window& s, std::size_t from) : s_(s), limit_(from + reach) {
    std::size_t base = 0;
    std::size_t end = 0;
    s_.held(data_, base, end);
    at_ = data_ + (from - base);
    end_ = data_ + (end - base);
    base_ = base;
  }

  // The byte at the scan, or -1 past the text or the reach.
  [[gnu::always_inline]] int byte() {
    if (at_ == end_ && !more()) return -1;
    return static_cast<unsigned char>(*at_);
  }
  // Only after byte() gave one.
  void next() { ++at_; }
  // Past the bytes that stand for themselves in a string.
  [[gnu::always_inline]] void plain_string_bytes() {
    for (;;) {
      while (at_ != end_ && plain_in_string[static_cast<unsigned char>(*at_)]) ++at_;
      if (at_ != end_ || !more()) return;
    }
  }
  std::size_t position() const { return base_ + static_cast<std::size_t>(at_ - data_); }
  bool beyond() const { return beyond_; }

 private:
  static constexpr auto plain_in_string = [] {
    std::array<bool, 256> plain{};
    for (int c = 32; c < 256; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
  }();

  Window& s_;
  std::size_t limit_;
  const char* data_ = nullptr;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  std::size_t base_ = 0;
  bool beyond_ = false;

  [[gnu::noinline]] bool more() {
    const std::size_t at = position();
    if (at >= limit_) {
      beyond_ = true;
      return false;
    }
    if (!s_.has(at)) return false;
    std::size_t end = 0;
    s_.held(data_, base_, end);
    at_ = data_ + (at - base_);
    end_ = data_ + (end - base_);
    return true;
  }
};

// The document's object is walked member by member; the items of its
// "cases" list are handed out one at a time between them.
class JsonReader {
 public:
  explicit JsonReader(std::unique_ptr<Window> text, std::size_t from = 0) : text_(std::move(text)), s_(*text_), at_(from) {}

  // The next case, or false at the end of the document or an error.
  bool next_case(StudyCase& c) {
    if (!to_next_case()) return false;
    c.title.clear();
    c.points.clear();
    c.years.clear();
    c.point_lines.clear();
    c.level_lines.clear();
    c.has_economics = false;
    c.g = c.i = 0;
    c.n = 0;
    c.line = c.title_line = c.economics_line = 0;
    if (!one_case(c)) return false;
    any_economics_ = any_economics_ || c.has_economics;
    place_ = Place::after_case;
    return true;
  }

  // After the last case: the document's end, and the study's error.
  std::string finish() {
    if (error_.empty()) {
      blanks();
      if (s_.has(at_)) fail("text after the end of the JSON document");
    }
    if (error_.empty() && !cases_) fail("the study has no \"cases\" list");
    // Left out, the option follows the cases: on when they carry economics.
    if (error_.empty() && !pvopt_) pvopt_ = any_economics_ ? 1 : 0;
    if (!error_.empty() && !run_failed_) {
      // The JSON of a run cut short may hold what no study holds (a null
      // for an option never read) before its end: the end is told first.
      if (std::unique_ptr<Window> text = s_.again()) {
        JsonReader again(std::move(text), first_);
        if (std::string ended = again.failed_end(); !ended.empty()) error_ = std::move(ended);
      }
    }
    return error_;
  }

  const std::optional<std::int32_t>& pvopt() const { return pvopt_; }
  int pvopt_line() const { return pvopt_line_; }

 private:
  std::unique_ptr<Window> text_;
  Window& s_;
  std::size_t at_ = 0;
  std::size_t first_ = at_;  // where the document begins (after a byte-order mark)
  int line_ = 1;
  // Where the walk of the document's object stands between cases.
  enum class Place { start, member, case_item, after_case, done };
  Place place_ = Place::start;
  long long case_index_ = 0;
  bool cases_ = false;
  bool end_ = false;
  bool any_economics_ = false;
  std::optional<std::int32_t> pvopt_;
  int pvopt_line_ = 1;

  // Walks the document's object up to the next case's item: false at its
  // end or an error.
  bool to_next_case() {
    while (error_.empty()) {
      switch (place_) {
        case Place::start:
          blanks();
          if (!s_.has(at_)) {
            line_ = 1;
            return fail("the study is empty: a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}");
          }
          if (!at_char('{')) return fail("a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}");
          place_ = open('}') ? Place::member : Place::done;
          break;
        case Place::member: {
          blanks();
          if (!at_char('"')) return fail("expected a member name in double quotes, found " + found());
          std::string& key = path_.push_key();
          if (!string(&key)) return false;
          blanks();
          if (!at_char(':')) return fail("expected ':' after \"" + key + "\", found " + found());
          ++at_;
          blanks();
          if (key == "cases") {
            if (!once(cases_, key)) return false;
            if (!at_char('[')) return fail("expected a list [...], found " + found());
            if (open(']')) {
              case_index_ = 0;
              place_ = Place::case_item;
              break;
            }
          } else if (key == "pvopt") {
            bool seen = pvopt_.has_value();
            if (!once(seen, key)) return false;
            pvopt_line_ = line_;
            std::int32_t v = 0;
            if (!integer(v)) return false;
            pvopt_ = v;
          } else if (key == "end") {
            if (!once(end_, key) || !run_end()) return false;
          } else if (!skip_value()) {
            return false;
          }
          if (!member_done()) return false;
          break;
        }
        case Place::case_item:
          blanks();
          if (case_index_ > 0 && at_char(']')) return fail("a list item is missing after the last ','");
          path_.push_index(-1 - case_index_);
          return true;
        case Place::after_case: {
          path_.pop();
          bool closed = false;
          if (!separator(']', "a list item", closed)) return false;
          ++case_index_;
          place_ = Place::case_item;
          if (closed && !member_done()) return false;
          break;
        }
        case Place::done: return false;
      }
    }
    return false;
  }

  // After a member of the document's object.
  bool member_done() {
    path_.pop();
    bool closed = false;
    if (!separator('}', "a member", closed)) return false;
    place_ = closed ? Place::done : Place::member;
    return true;
  }

  // Where the reader is, built into a text only for a message: member
  // names, and list indexes as -1 - index.
  struct Segment {
    std::string key;
    long long index = 0;
  };
  // Its segments are kept for the next member or item at their depth, so
  // that a member's name is read into room it already has.
  class Path {
   public:
    std::string& push_key() {
      Segment& segment = next();
      segment.index = 0;
      segment.key.clear();
      return segment.key;
    }
    void push_index(long long index) { next().index = index; }
    void pop() { --size_; }
    std::span<const Segment> segments() const { return {segments_.data(), size_}; }

   private:
    std::vector<Segment> segments_;
    std::size_t size_ = 0;

    Segment& next() {
      if (size_ == segments_.size()) segments_.emplace_back();
      return segments_[size_++];
    }
  };
  Path path_;
  std::string error_;
  bool run_failed_ = false;  // the error is the end of a run that did not end normally
  int depth_ = 0;
  static constexpr int max_depth = 200;

  bool fail(const std::string& message) {
    if (error_.empty()) {
      error_ = std::to_string(line_) + ": ";
      std::string path;
      for (const Segment& segment : path_.segments()) {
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

  [[gnu::always_inline]] void blanks() {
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

  [[gnu::always_inline]] bool at_char(char c) { return s_.has(at_) && s_[at_] == c; }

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
      std::string& key = path_.push_key();
      if (!string(&key)) return false;
      blanks();
      if (!at_char(':')) return fail("expected ':' after \"" + key + "\", found " + found());
      ++at_;
      blanks();
      if (!member(std::string_view(key))) return false;
      path_.pop();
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
      path_.push_index(-1 - static_cast<long long>(index));
      if (!item(index)) return false;
      path_.pop();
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

  bool word(std::string_view w) {
    for (std::size_t k = 0; k < w.size(); ++k) {
      if (!s_.has(at_ + k) || s_[at_ + k] != w[k]) return fail("expected a JSON value, found " + found());
    }
    at_ += w.size();
    return true;
  }

  // A value that is not read: passed over by one scan of its bytes where
  // it is well formed, else walked token by token, which tells its
  // mistake; `scan` false inside a value the scan found malformed.
  bool skip_value(bool scan = true) {
    if (scan) {
      const Scanned scanned = scan_value();
      if (scanned == Scanned::passed) return true;
      scan = scanned == Scanned::too_long;
    }
    if (at_char('{')) return object([&](std::string_view) { return skip_value(scan); });
    if (at_char('[')) return array([&](std::size_t) { return skip_value(scan); });
    if (at_char('"')) return string(nullptr);
    if (at_char('t')) return word("true");
    if (at_char('f')) return word("false");
    if (at_char('n')) return word("null");
    std::string_view ignored;
    return number_text(ignored);
  }

  // What one scan of a value found: the reader is past it, or not moved.
  enum class Scanned { passed, malformed, too_long };

  // The value at the reader passed over as the walk of its tokens would
  // pass it, where the walk would find no mistake in it: the same
  // grammar, the same depth limit, the same lines counted.
  Scanned scan_value() {
    Scan in(s_, at_);
    int line = line_;
    auto blank = [&] {
      for (;;) {
        const int c = in.byte();
        if (c == '\n') {
          ++line;
        } else if (c != ' ' && c != '\t' && c != '\r') {
          return c;
        }
        in.next();
      }
    };
    auto digits = [&] {
      bool any = false;
      for (int c = in.byte(); c >= '0' && c <= '9'; c = in.byte()) {
        in.next();
        any = true;
      }
      return any;
    };
    auto hex4 = [&](std::uint32_t& code) {
      code = 0;
      for (int k = 0; k < 4; ++k, in.next()) {
        const int c = in.byte();
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        code = code * 16 + static_cast<std::uint32_t>(digit);
      }
      return true;
    };
    // A string, the scan at its opening quote.
    auto string = [&] {
      in.next();
      for (;;) {
        in.plain_string_bytes();
        const int c = in.byte();
        in.next();
        if (c == '"') return true;
        if (c != '\\') return false;  // a control byte, or the end
        const int e = in.byte();
        in.next();
        switch (e) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
          case 'u': {
            std::uint32_t code = 0;
            if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
            if (code >= 0xD800 && code <= 0xDBFF) {
              if (in.byte() != '\\') return false;
              in.next();
              if (in.byte() != 'u') return false;
              in.next();
              if (!hex4(code) || code < 0xDC00 || code > 0xDFFF) return false;
            }
            break;
          }
          default: return false;
        }
      }
    };
    auto word = [&](std::string_view w) {
      for (const char c : w) {
        if (in.byte() != c) return false;
        in.next();
      }
      return true;
    };
    // The closing bracket of each container open in the value.
    std::array<char, max_depth> closers;
    int open = 0;
    auto failed = [&] { return in.beyond() ? Scanned::too_long : Scanned::malformed; };
    for (;;) {
      // A value at the scan.
      bool key = false;
      switch (const int c = in.byte()) {
        case '{':
        case '[':
          if (depth_ + open >= max_depth) return failed();
          closers[static_cast<std::size_t>(open++)] = c == '{' ? '}' : ']';
          in.next();
          if (blank() == closers[static_cast<std::size_t>(open - 1)]) {
            in.next();
            --open;
          } else {
            key = c == '{';
            if (!key) continue;
          }
          break;
        case '"':
          if (!string()) return failed();
          break;
        case 't':
          if (!word("true")) return failed();
          break;
        case 'f':
          if (!word("false")) return failed();
          break;
        case 'n':
          if (!word("null")) return failed();
          break;
        default:
          if (c == '-') in.next();
          if (in.byte() == '0') {
            in.next();
          } else if (!digits()) {
            return failed();
          }
          if (in.byte() == '.') {
            in.next();
            if (!digits()) return failed();
          }
          if (const int e = in.byte(); e == 'e' || e == 'E') {
            in.next();
            if (const int sign = in.byte(); sign == '+' || sign == '-') in.next();
            if (!digits()) return failed();
          }
      }
      // After a value, or at an object's member.
      for (;;) {
        if (!key) {
          if (open == 0) {
            at_ = in.position();
            line_ = line;
            return Scanned::passed;
          }
          const int c = blank();
          if (c == closers[static_cast<std::size_t>(open - 1)]) {
            in.next();
            --open;
            continue;
          }
          if (c != ',') return failed();
          in.next();
          if (blank() != '"' && closers[static_cast<std::size_t>(open - 1)] == '}') return failed();
          if (closers[static_cast<std::size_t>(open - 1)] == ']') break;
        }
        // A member: its name, the colon, then its value.
        key = false;
        if (in.byte() != '"' || !string()) return failed();
        if (blank() != ':') return failed();
        in.next();
        blank();
        break;
      }
    }
  }

  bool one_case(StudyCase& c) {
    c.line = line_;
    if (!at_char('{')) return fail("a case is an object, {\"title\": ..., \"points\": [...], \"years\": [...]}");
    bool title = false;
    bool points = false;
    bool years = false;
    bool economics = false;
    if (!object([&](std::string_view key) {
          if (key == "title") {
            if (!once(title, key)) return false;
            c.title_line = line_;
            if (!at_char('"')) return fail("the title is a string, found " + found());
            return string(&c.title);
          }
          if (key == "points") {
            if (!once(points, key)) return false;
            return array([&](std::size_t) {
              c.points.emplace_back();
              c.point_lines.push_back(line_);
              return point(c.points.back());
            });
          }
          if (key == "years") {
            if (!once(years, key)) return false;
            return array([&](std::size_t) {
              c.years.emplace_back();
              c.level_lines.push_back(line_);
              return integer(c.years.back());
            });
          }
          if (key == "economics") {
            if (!once(economics, key)) return false;
            c.economics_line = line_;
            if (at_char('n')) return word("null");
            return economics_object(c);
          }
          return skip_value();
        })) {
      return false;
    }
    if (!title) return fail("the case has no \"title\"");
    if (!points) return fail("the case has no \"points\" list");
    if (!years) return fail("the case has no \"years\" list (the return periods of its levels; [] for none)");
    return true;
  }

  // The message of the document's run when it did not end normally,
  // every member but the end passed over; empty otherwise.
  std::string failed_end() {
    blanks();
    if (!at_char('{')) return {};
    bool end = false;
    object([&](std::string_view key) {
      if (key != "end" || end) return skip_value();
      end = true;
      return run_end();
    });
    return run_failed_ ? error_ : std::string();
  }

  // How the run whose JSON this is ended. A run that did not end
  // normally stopped before the end of its deck, or failed after it, and
  // its cases are not a deck to write: the study is refused.
  bool run_end() {
    if (!at_char('{')) return fail("the run's end is an object, {\"status\": ..., \"text\": ...}");
    bool status = false;
    bool text = false;
    std::int32_t code = 0;
    std::string ending;
    if (!object([&](std::string_view key) {
          if (key == "status") return once(status, key) && integer(code);
          if (key == "text") {
            if (!once(text, key)) return false;
            if (!at_char('"')) return fail("the run's ending is a string, found " + found());
            return string(&ending);
          }
          return skip_value();
        })) {
      return false;
    }
    if (!status) return fail("the run's end has no \"status\"");
    if (code == 0) return true;
    // Its lines on one line.
    for (char& c : ending) c = c == '\n' ? ' ' : c;
    run_failed_ = true;
    return fail("the run ended with status " + std::to_string(code) + (ending.empty() ? "" : " (" + ending + ")") +
                "; a deck is written only from a run that ended normally, with status 0");
  }

  bool point(DeckPoint& p) {
    if (!at_char('{')) return fail("a point is an object, {\"freq\": ..., \"dmg\": ...}");
    bool freq = false;
    bool dmg = false;
    if (!object([&](std::string_view key) {
          if (key == "freq") return once(freq, key) && real(p.freq);
          if (key == "dmg") return once(dmg, key) && real(p.dmg);
          return skip_value();
        })) {
      return false;
    }
    if (!freq) return fail("the point has no \"freq\"");
    if (!dmg) return fail("the point has no \"dmg\"");
    return true;
  }

  bool economics_object(StudyCase& c) {
    if (!at_char('{')) return fail("the economics are an object, {\"g\": ..., \"i\": ..., \"n\": ...}, or null");
    bool g = false;
    bool i = false;
    bool n = false;
    if (!object([&](std::string_view key) {
          if (key == "g") return once(g, key) && real(c.g);
          if (key == "i") return once(i, key) && real(c.i);
          if (key == "n") return once(n, key) && integer(c.n);
          return skip_value();
        })) {
      return false;
    }
    for (auto [given, name] : {std::pair{g, "g"}, std::pair{i, "i"}, std::pair{n, "n"}}) {
      if (!given) return fail(std::string("the economics have no \"") + name + "\"");
    }
    c.has_economics = true;
    return true;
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
        // The record's text from its start is held: the cell is taken whole.
        const std::size_t from = at_;
        for (; s_.has(at_) && s_[at_] != ',' && s_[at_] != '\n' && s_[at_] != '\r'; ++at_) {
          if (s_[at_] == '"') return fail(line_, "a quote inside a cell that does not begin with one");
        }
        cell.append(s_.substr(from, at_ - from));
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

std::string_view trimmed_view(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
}

std::string trimmed(std::string_view cell) { return std::string(trimmed_view(cell)); }

enum Column { case_key, title, freq, dmg, years, g, i, n, column_count };
constexpr std::array<const char*, column_count> column_names{"case", "title", "freq", "dmg", "years", "g", "i", "n"};

class CsvReader {
 public:
  CsvReader(std::unique_ptr<Window> text, std::size_t from) : text_(std::move(text)), records_(*text_, from) {}

  // The next case, whole once the row after its last has been read: false
  // after the last case or at an error.
  bool next_case(StudyCase& out) {
    if (!error_.empty() || done_) return false;
    if (!started_) {
      started_ = true;
      if (!header_line()) return false;
    }
    CsvRecord& record = record_;
    while (records_.next(record)) {
      if (blank(record)) continue;
      line_ = record.line;
      if (record.cells.size() > columns_.size()) {
        return failed(line_, "this row has " + std::to_string(record.cells.size()) + " cells, the header " +
                                 std::to_string(columns_.size()));
      }
      // Views of the record's cells, which stand until the next record.
      auto cell = [&](Column c) { return at_[c] < 0 || static_cast<std::size_t>(at_[c]) >= record.cells.size()
                                             ? std::string_view()
                                             : trimmed_view(record.cells[static_cast<std::size_t>(at_[c])]); };
      const std::string row_key(cell(case_key));
      bool ready = false;
      if (!open_ || (!row_key.empty() && row_key != key_)) {
        if (const auto earlier = began_.find(row_key); earlier != began_.end()) {
          return failed(line_, "the rows of case \"" + row_key + "\" do not stand together (it began on line " +
                                   std::to_string(earlier->second) + ")");
        }
        if (!row_key.empty()) began_.emplace(row_key, line_);
        if (open_) {
          hand_out(out);
          ready = true;
        }
        open_ = true;
        key_ = row_key;
        current_ = StudyCase{};
        current_.line = line_;
        current_.title_line = line_;
      }
      if (!row(record, cell)) return false;
      if (ready) return true;
    }
    if (!records_.error.empty()) return failed(0, records_.error);
    done_ = true;
    if (!open_) return false;
    hand_out(out);
    open_ = false;
    return true;
  }

  std::string finish() {
    // With economics in any case, the deck has the economic section, and
    // every case needs them.
    if (error_.empty() && economics_case_line_ != 0 && lacking_line_ != 0) {
      failed(lacking_line_, "this case has no g, i and n, which every case needs once one has them (line " +
                                std::to_string(economics_case_line_) + ")");
    }
    if (error_.empty()) pvopt_ = economics_case_line_ != 0 ? 1 : 0;
    return error_;
  }

  const std::optional<std::int32_t>& pvopt() const { return pvopt_; }
  int pvopt_line() const { return pvopt_line_; }

 private:
  std::unique_ptr<Window> text_;
  CsvRecords records_;
  CsvRecord record_;
  std::string error_;
  bool started_ = false;
  bool done_ = false;
  bool open_ = false;     // a case is being read
  StudyCase current_;
  std::string key_;       // its name
  int economics_case_line_ = 0;  // the last row with economics
  int lacking_line_ = 0;         // the first case without them
  std::optional<std::int32_t> pvopt_;
  int pvopt_line_ = 1;

  bool header_line() {
    CsvRecord& record = record_;
    bool any = false;
    while ((any = records_.next(record)) && blank(record)) {
    }
    if (!records_.error.empty()) return failed(0, records_.error);
    if (!any) return failed(1, "the study is empty: it needs a header line such as " + example);
    if (!header(record)) return false;
    pvopt_line_ = record.line;
    return true;
  }

  // A case without a title of its own is titled by its name.
  void hand_out(StudyCase& out) {
    if (current_.title.empty()) current_.title = key_;
    if (!current_.has_economics && lacking_line_ == 0) lacking_line_ = current_.line;
    if (!pvopt_) pvopt_ = current_.has_economics ? 1 : 0;
    out = std::move(current_);
  }

  template <class Cell>
  bool row(const CsvRecord& record, const Cell& cell) {
    StudyCase& c = current_;
    if (at_[title] >= 0 && static_cast<std::size_t>(at_[title]) < record.cells.size()) {
      // The title as typed, trailing blanks aside: leading blanks are columns of the card.
      std::string t = record.cells[static_cast<std::size_t>(at_[title])];
      const std::size_t last = t.find_last_not_of(' ');
      t.resize(last == std::string::npos ? 0 : last + 1);
      if (!t.empty()) {
        if (!c.title.empty() && c.title != t) {
          return failed(line_, "a second title for the case, \"" + t + "\" (line " + std::to_string(c.title_line) +
                                   " gives \"" + c.title + "\")");
        }
        if (c.title.empty()) c.title_line = line_;
        c.title = t;
      }
    }
    const std::string_view f = cell(freq);
    const std::string_view d = cell(dmg);
    if (!f.empty() || !d.empty()) {
      if (f.empty() || d.empty()) return failed(line_, "a point needs both freq and dmg");
      DeckPoint p;
      if (!real(f, "freq", p.freq) || !real(d, "dmg", p.dmg)) return false;
      c.points.push_back(p);
      c.point_lines.push_back(line_);
    }
    if (const std::string_view y = cell(years); !y.empty()) {
      std::int32_t v = 0;
      if (!integer(y, "years", v)) return false;
      c.years.push_back(v);
      c.level_lines.push_back(line_);
    }
    const std::string_view eg = cell(g), ei = cell(i), en = cell(n);
    if (!eg.empty() || !ei.empty() || !en.empty()) {
      if (eg.empty() || ei.empty() || en.empty()) return failed(line_, "the economics need all of g, i and n");
      if (c.has_economics) {
        return failed(line_, "a second set of economics for the case (line " + std::to_string(c.economics_line) +
                                 " gives them)");
      }
      if (!real(eg, "g", c.g) || !real(ei, "i", c.i) || !integer(en, "n", c.n)) return false;
      c.has_economics = true;
      c.economics_line = line_;
      economics_case_line_ = line_;
    }
    return true;
  }

  std::vector<int> columns_;       // per cell of a row: its Column, or -1 for an empty name
  std::array<int, column_count> at_{};
  std::unordered_map<std::string, int> began_;      // per name, the line its case began on
  int line_ = 0;
  const std::string example = "case,title,freq,dmg,years,g,i,n";

  static bool blank(const CsvRecord& r) {
    for (const std::string& cell : r.cells) {
      if (!trimmed_view(cell).empty()) return false;
    }
    return true;
  }

  // The message at its line; line 0: the message has its line already.
  bool failed(int line, const std::string& message) {
    if (error_.empty()) error_ = one_line(line == 0 ? message : std::to_string(line) + ": " + message);
    return false;
  }

  bool header(const CsvRecord& r) {
    at_.fill(-1);
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      std::string name = trimmed(r.cells[k]);
      for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      int column = -1;
      for (int c = 0; c < column_count; ++c) {
        if (name == column_names[static_cast<std::size_t>(c)]) column = c;
      }
      if (column < 0 && !name.empty()) {
        failed(r.line, "unknown column \"" + trimmed(r.cells[k]) + "\"; the columns are " + example);
        return false;
      }
      if (column >= 0) {
        if (at_[static_cast<std::size_t>(column)] >= 0) {
          failed(r.line, "the column \"" + name + "\" is given twice");
          return false;
        }
        at_[static_cast<std::size_t>(column)] = static_cast<int>(k);
      }
      columns_.push_back(column);
    }
    if (at_[freq] < 0 || at_[dmg] < 0) {
      failed(r.line, "the header needs the columns freq and dmg at least, e.g. " + example);
      return false;
    }
    const int economics = (at_[g] >= 0) + (at_[i] >= 0) + (at_[n] >= 0);
    if (economics != 0 && economics != 3) {
      failed(r.line, "the economics need all three columns g, i and n");
      return false;
    }
    return true;
  }

  // Where the whole number begins once a leading '+' (which a spreadsheet
  // may write) is passed; null for a sign after it.
  static const char* after_plus(std::string_view text) {
    if (text[0] != '+') return text.data();
    return text.size() > 1 && (text[1] == '+' || text[1] == '-') ? nullptr : text.data() + 1;
  }

  bool real(std::string_view text, const char* name, float& v) {
    const NearestSingle r = nearest_single(text);
    if (r.kind == SingleText::not_a_number) {
      failed(line_, std::string(name) + " " + not_a_number(std::string(text), false));
      return false;
    }
    if (r.kind == SingleText::out_of_range) {
      failed(line_, std::string(name) + " " + std::string(text) + " lies outside the range of a single-precision real");
      return false;
    }
    v = r.value;
    return true;
  }

  bool integer(std::string_view text, const char* name, std::int32_t& v) {
    const char* from = after_plus(text);
    const auto r = std::from_chars(from != nullptr ? from : text.data(), text.data() + text.size(), v);
    if (from == nullptr || r.ec != std::errc{} || r.ptr != text.data() + text.size()) {
      failed(line_, std::string(name) + " " + not_a_number(std::string(text), true));
      return false;
    }
    return true;
  }
};

std::string json_path(const DeckFault& f) {
  const std::string at = "cases[" + std::to_string(f.case_number - 1) + "]";
  switch (f.card) {
    case DeckCard::option: return "pvopt";
    case DeckCard::title: return at + ".title";
    case DeckCard::count: return at + (f.field == 0 ? ".points" : ".years");
    case DeckCard::point:
      return at + ".points[" + std::to_string(f.card_number - 1) + "]" + (f.field == 0 ? ".freq" : ".dmg");
    case DeckCard::level: return at + ".years[" + std::to_string(f.card_number - 1) + "]";
    case DeckCard::economic:
      return at + ".economics" + (f.field == 0 ? ".g" : f.field == 1 ? ".i" : f.field == 2 ? ".n" : "");
  }
  return at;
}

}  // namespace

std::vector<DeckCase> Study::deck_cases() const {
  std::vector<DeckCase> out;
  out.reserve(cases.size());
  for (const StudyCase& c : cases) {
    out.push_back({c.title.data(), c.title.size(), c.points.data(), c.points.size(), c.years.data(), c.years.size(),
                   c.has_economics, c.g, c.i, c.n});
  }
  return out;
}

namespace {

// A study read whole by one of the readers.
template <class Reader>
Study whole_study(Reader&& reader, bool json) {
  Study study;
  study.json = json;
  for (StudyCase c; reader.next_case(c);) study.cases.push_back(std::move(c));
  study.error = reader.finish();
  study.pvopt = reader.pvopt().value_or(0);
  study.pvopt_line = reader.pvopt_line();
  if (!study.error.empty()) study.cases.clear();
  return study;
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Where a text begins after a byte-order mark.
std::size_t after_mark(Window& text) {
  for (std::size_t k = 0; k < byte_order_mark.size(); ++k) {
    if (!text.has(k) || text[k] != byte_order_mark[k]) return 0;
  }
  return byte_order_mark.size();
}

// JSON when the study's name says so or its first character is '{'.
bool is_json(Window& text, std::size_t from, std::string_view name) {
  constexpr std::string_view json_ending = ".json";
  if (name.size() >= json_ending.size() &&
      recordio::equal_ignoring_case(name.substr(name.size() - json_ending.size()), json_ending)) {
    return true;
  }
  std::size_t at = from;
  while (text.has(at) && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  return text.has(at) && text[at] == '{';
}

}  // namespace

struct StudyCases::Reader {
  std::optional<JsonReader> json;
  std::optional<CsvReader> csv;
  std::string error;
  bool finished = false;

  Reader(std::unique_ptr<Window> text, std::string_view name) {
    const std::size_t from = after_mark(*text);
    if (is_json(*text, from, name)) {
      json.emplace(std::move(text), from);
    } else {
      csv.emplace(std::move(text), from);
    }
  }
};

StudyCases::StudyCases(StudyText& text, std::string_view name)
    : reader_(std::make_unique<Reader>(std::make_unique<Window>(text), name)) {}
StudyCases::StudyCases(std::string_view text, std::string_view name)
    : reader_(std::make_unique<Reader>(std::make_unique<Window>(text), name)) {}
StudyCases::~StudyCases() = default;

// Each number is read to its nearest single by the run's modes, not the
// caller's.
bool StudyCases::next(StudyCase& c) {
  Reader& r = *reader_;
  if (r.finished) return false;
  const runtime::ArithmeticScope arithmetic;
  if (r.json ? r.json->next_case(c) : r.csv->next_case(c)) return true;
  r.finished = true;
  r.error = r.json ? r.json->finish() : r.csv->finish();
  return false;
}

bool StudyCases::json() const { return reader_->json.has_value(); }

std::optional<std::int32_t> StudyCases::pvopt() const {
  return reader_->json ? reader_->json->pvopt() : reader_->csv->pvopt();
}

int StudyCases::pvopt_line() const { return reader_->json ? reader_->json->pvopt_line() : reader_->csv->pvopt_line(); }

const std::string& StudyCases::error() const { return reader_->error; }

Study read_json_study(std::string_view text) {
  const runtime::ArithmeticScope arithmetic;
  return whole_study(JsonReader(std::make_unique<Window>(text)), true);
}

Study read_csv_study(std::string_view text) {
  const runtime::ArithmeticScope arithmetic;
  auto window = std::make_unique<Window>(text);
  const std::size_t from = after_mark(*window);
  return whole_study(CsvReader(std::move(window), from), false);
}

Study read_study(std::string_view text, std::string_view name) {
  const runtime::ArithmeticScope arithmetic;
  StudyCases::Reader reader(std::make_unique<Window>(text), name);
  return reader.json ? whole_study(*reader.json, true) : whole_study(*reader.csv, false);
}

std::string study_fault_text(bool json, int pvopt_line, const StudyCase* faulted, const DeckFault& f) {
  int line = pvopt_line;
  if (f.case_number != 0 && faulted != nullptr) {
    const StudyCase& c = *faulted;
    auto nth = [&](const std::vector<int>& lines, std::size_t k) { return k < lines.size() ? lines[k] : c.line; };
    switch (f.card) {
      case DeckCard::option: break;
      case DeckCard::title: line = c.title_line; break;
      case DeckCard::count:
        line = f.field == 0 ? nth(c.point_lines, static_cast<std::size_t>(max_points))
                            : nth(c.level_lines, static_cast<std::size_t>(max_levels));
        break;
      case DeckCard::point: line = nth(c.point_lines, f.card_number - 1); break;
      case DeckCard::level: line = nth(c.level_lines, f.card_number - 1); break;
      case DeckCard::economic: line = c.has_economics ? c.economics_line : c.line; break;
    }
  }
  std::string text = std::to_string(line) + ": ";
  if (json) text += json_path(f) + ": ";
  return text + fault_text(f);
}

std::string study_fault_text(const Study& study, const DeckFault& f) {
  const StudyCase* faulted = f.case_number != 0 ? &study.cases[f.case_number - 1] : nullptr;
  return study_fault_text(study.json, study.pvopt_line, faulted, f);
}

}  // namespace floodeval::analysis
