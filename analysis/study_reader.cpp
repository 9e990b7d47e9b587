// The two study readers. The JSON reader is a strict parser of its own
// that walks the document once, keeping the study's fields and checking
// (but not keeping) everything else, so that a run's whole --json output,
// year tables and all, is read in one pass with little memory.
#include "analysis/study_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "analysis/case_data.h"
#include "analysis/nearest_single.h"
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

// --- JSON

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}

  Study read() {
    Study study;
    study.json = true;
    if (s_.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      fail("the study is empty: a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}");
      return finish(study);
    }
    blanks();
    if (!at_char('{')) {
      fail("a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}");
      return finish(study);
    }
    bool pvopt = false;
    bool cases = false;
    bool end = false;
    object([&](std::string_view key) {
      if (key == "pvopt") {
        if (!once(pvopt, key)) return false;
        study.pvopt_line = line_;
        return integer(study.pvopt);
      }
      if (key == "cases") {
        if (!once(cases, key)) return false;
        return array([&](std::size_t) {
          study.cases.emplace_back();
          return one_case(study.cases.back());
        });
      }
      if (key == "end") return once(end, key) && run_end();
      return skip_value();
    });
    if (error_.empty()) {
      blanks();
      if (at_ < s_.size()) fail("text after the end of the JSON document");
    }
    if (error_.empty() && !cases) fail("the study has no \"cases\" list");
    if (error_.empty() && !pvopt) {
      // Left out, the option follows the cases: on when they carry economics.
      for (const StudyCase& c : study.cases) study.pvopt = study.pvopt || c.has_economics;
    }
    if (!error_.empty() && !run_failed_) {
      // The JSON of a run cut short may hold what no study holds (a null
      // for an option never read) before its end: the end is told first.
      JsonReader again(s_);
      if (std::string ended = again.failed_end(); !ended.empty()) error_ = std::move(ended);
    }
    return finish(study);
  }

 private:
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
  bool run_failed_ = false;  // the error is the end of a run that did not end normally
  int depth_ = 0;
  static constexpr int max_depth = 200;

  Study& finish(Study& study) {
    study.error = error_;
    if (!error_.empty()) study.cases.clear();
    return study;
  }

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

std::string trimmed(std::string_view cell) {
  const std::size_t first = cell.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(cell.substr(first, cell.find_last_not_of(" \t") - first + 1));
}

enum Column { case_key, title, freq, dmg, years, g, i, n, column_count };
constexpr std::array<const char*, column_count> column_names{"case", "title", "freq", "dmg", "years", "g", "i", "n"};

class CsvReader {
 public:
  Study read(std::string_view text) {
    Study study;
    CsvRecords records(text);
    CsvRecord record;
    bool any = false;
    while ((any = records.next(record)) && blank(record)) {
    }
    if (!records.error.empty()) return failed(study, 0, records.error);
    if (!any) return failed(study, 1, "the study is empty: it needs a header line such as " + example);
    if (!header(record, study)) return study;
    study.pvopt_line = record.line;
    std::string key;
    int economics_case_line = 0;
    while (records.next(record)) {
      if (blank(record)) continue;
      line_ = record.line;
      if (record.cells.size() > columns_.size()) {
        return failed(study, line_, "this row has " + std::to_string(record.cells.size()) + " cells, the header " +
                                        std::to_string(columns_.size()));
      }
      auto cell = [&](Column c) { return at_[c] < 0 || static_cast<std::size_t>(at_[c]) >= record.cells.size()
                                             ? std::string()
                                             : trimmed(record.cells[static_cast<std::size_t>(at_[c])]); };
      const std::string row_key = cell(case_key);
      if (study.cases.empty() || (!row_key.empty() && row_key != key)) {
        if (const auto earlier = began_.find(row_key); earlier != began_.end()) {
          return failed(study, line_, "the rows of case \"" + row_key + "\" do not stand together (it began on line " +
                                          std::to_string(earlier->second) + ")");
        }
        if (!row_key.empty()) began_.emplace(row_key, line_);
        study.cases.emplace_back();
        earlier_keys_.push_back(row_key);
        key = row_key;
        study.cases.back().line = line_;
        study.cases.back().title_line = line_;
      }
      StudyCase& c = study.cases.back();
      if (at_[title] >= 0 && static_cast<std::size_t>(at_[title]) < record.cells.size()) {
        // The title as typed, trailing blanks aside: leading blanks are columns of the card.
        std::string t = record.cells[static_cast<std::size_t>(at_[title])];
        const std::size_t last = t.find_last_not_of(' ');
        t.resize(last == std::string::npos ? 0 : last + 1);
        if (!t.empty()) {
          if (!c.title.empty() && c.title != t) {
            return failed(study, line_, "a second title for the case, \"" + t + "\" (line " +
                                            std::to_string(c.title_line) + " gives \"" + c.title + "\")");
          }
          if (c.title.empty()) c.title_line = line_;
          c.title = t;
        }
      }
      const std::string f = cell(freq);
      const std::string d = cell(dmg);
      if (!f.empty() || !d.empty()) {
        if (f.empty() || d.empty()) return failed(study, line_, "a point needs both freq and dmg");
        DeckPoint p;
        if (!real(f, "freq", p.freq, study) || !real(d, "dmg", p.dmg, study)) return study;
        c.points.push_back(p);
        c.point_lines.push_back(line_);
      }
      if (const std::string y = cell(years); !y.empty()) {
        std::int32_t v = 0;
        if (!integer(y, "years", v, study)) return study;
        c.years.push_back(v);
        c.level_lines.push_back(line_);
      }
      const std::string eg = cell(g), ei = cell(i), en = cell(n);
      if (!eg.empty() || !ei.empty() || !en.empty()) {
        if (eg.empty() || ei.empty() || en.empty()) return failed(study, line_, "the economics need all of g, i and n");
        if (c.has_economics) {
          return failed(study, line_, "a second set of economics for the case (line " +
                                          std::to_string(c.economics_line) + " gives them)");
        }
        if (!real(eg, "g", c.g, study) || !real(ei, "i", c.i, study) || !integer(en, "n", c.n, study)) return study;
        c.has_economics = true;
        c.economics_line = line_;
        economics_case_line = line_;
      }
    }
    if (!records.error.empty()) return failed(study, 0, records.error);
    // A case without a title of its own is titled by its name.
    for (std::size_t k = 0; k < study.cases.size(); ++k) {
      if (study.cases[k].title.empty()) study.cases[k].title = earlier_keys_[k];
    }
    // With economics in any case, the deck has the economic section, and
    // every case needs them.
    if (economics_case_line != 0) {
      study.pvopt = 1;
      for (const StudyCase& c : study.cases) {
        if (!c.has_economics) {
          return failed(study, c.line, "this case has no g, i and n, which every case needs once one has them (line " +
                                           std::to_string(economics_case_line) + ")");
        }
      }
    }
    return study;
  }

 private:
  std::vector<int> columns_;       // per cell of a row: its Column, or -1 for an empty name
  std::array<int, column_count> at_{};
  std::vector<std::string> earlier_keys_;           // per case, its name
  std::unordered_map<std::string, int> began_;      // per name, the line its case began on
  int line_ = 0;
  const std::string example = "case,title,freq,dmg,years,g,i,n";

  static bool blank(const CsvRecord& r) {
    for (const std::string& cell : r.cells) {
      if (!trimmed(cell).empty()) return false;
    }
    return true;
  }

  // The message at its line; line 0: the message has its line already.
  Study& failed(Study& study, int line, const std::string& message) {
    if (study.error.empty()) study.error = one_line(line == 0 ? message : std::to_string(line) + ": " + message);
    study.cases.clear();
    return study;
  }

  bool header(const CsvRecord& r, Study& study) {
    at_.fill(-1);
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      std::string name = trimmed(r.cells[k]);
      for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      int column = -1;
      for (int c = 0; c < column_count; ++c) {
        if (name == column_names[static_cast<std::size_t>(c)]) column = c;
      }
      if (column < 0 && !name.empty()) {
        failed(study, r.line, "unknown column \"" + trimmed(r.cells[k]) + "\"; the columns are " + example);
        return false;
      }
      if (column >= 0) {
        if (at_[static_cast<std::size_t>(column)] >= 0) {
          failed(study, r.line, "the column \"" + name + "\" is given twice");
          return false;
        }
        at_[static_cast<std::size_t>(column)] = static_cast<int>(k);
      }
      columns_.push_back(column);
    }
    if (at_[freq] < 0 || at_[dmg] < 0) {
      failed(study, r.line, "the header needs the columns freq and dmg at least, e.g. " + example);
      return false;
    }
    const int economics = (at_[g] >= 0) + (at_[i] >= 0) + (at_[n] >= 0);
    if (economics != 0 && economics != 3) {
      failed(study, r.line, "the economics need all three columns g, i and n");
      return false;
    }
    return true;
  }

  // Where the whole number begins once a leading '+' (which a spreadsheet
  // may write) is passed; null for a sign after it.
  static const char* after_plus(const std::string& text) {
    if (text[0] != '+') return text.data();
    return text.size() > 1 && (text[1] == '+' || text[1] == '-') ? nullptr : text.data() + 1;
  }

  bool real(const std::string& text, const char* name, float& v, Study& study) {
    const NearestSingle r = nearest_single(text);
    if (r.kind == SingleText::not_a_number) {
      failed(study, line_, std::string(name) + " " + not_a_number(text, false));
      return false;
    }
    if (r.kind == SingleText::out_of_range) {
      failed(study, line_, std::string(name) + " " + text + " lies outside the range of a single-precision real");
      return false;
    }
    v = r.value;
    return true;
  }

  bool integer(const std::string& text, const char* name, std::int32_t& v, Study& study) {
    const char* from = after_plus(text);
    const auto r = std::from_chars(from != nullptr ? from : text.data(), text.data() + text.size(), v);
    if (from == nullptr || r.ec != std::errc{} || r.ptr != text.data() + text.size()) {
      failed(study, line_, std::string(name) + " " + not_a_number(text, true));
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

// Each number is read to its nearest single by the run's modes, not the
// caller's.
Study read_json_study(std::string_view text) {
  const runtime::ArithmeticScope arithmetic;
  return JsonReader(text).read();
}

Study read_csv_study(std::string_view text) {
  const runtime::ArithmeticScope arithmetic;
  return CsvReader().read(text);
}

Study read_study(std::string_view text, std::string_view name) {
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  const std::size_t first = rest.find_first_not_of(" \t\r\n");
  constexpr std::string_view json_ending = ".json";
  const bool json_name = name.size() >= json_ending.size() &&
                         recordio::equal_ignoring_case(name.substr(name.size() - json_ending.size()), json_ending);
  if (json_name || (first != std::string_view::npos && rest[first] == '{')) return read_json_study(rest);
  return read_csv_study(text);
}

std::string study_fault_text(const Study& study, const DeckFault& f) {
  int line = study.pvopt_line;
  if (f.case_number != 0) {
    const StudyCase& c = study.cases[f.case_number - 1];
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
  if (study.json) text += json_path(f) + ": ";
  return text + fault_text(f);
}

}  // namespace floodeval::analysis
