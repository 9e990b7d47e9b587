#include "analysis/compare/report_compare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/read_only_file.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

constexpr char ctrl_z = '\x1a';

// A field of a record: a run of characters without blanks. A number is an
// optional sign, digits and a point, or a field filled with asterisks
// (a value too wide for its field).
struct Token {
  int first = 0;  // columns, from 1
  int last = 0;
  bool number = false;
};

// The bytes of a record past those kept, as a digest of two 64-bit lanes
// mixed in different ways: each step permutes a lane for a given byte, and
// two rests that differ give one digest only by a remote chance.
struct RestDigest {
  std::uint64_t a = 0xcbf29ce484222325;
  std::uint64_t b = 0x9e3779b97f4a7c15;

  void add(unsigned char c) {
    a = (a ^ c) * 0x100000001b3;
    b = (b ^ c) * 0xff51afd7ed558ccd;
    b ^= b >> 33;
  }
  bool operator==(const RestDigest&) const = default;
};

struct Record {
  std::string text;  // without line end, trailing blanks and page eject
  long long line = 0;
  bool after_eject = false;
  bool examined = false;  // its place in the report is known
  bool title = false;
  bool tokenized = false;
  std::vector<Token> tokens;
  // A record longer than record_kept_length keeps only its first bytes in
  // `text`; its length and the digest of the rest stand for the others.
  bool cut = false;
  long long length = 0;
  RestDigest rest;
};

bool same_text(const Record& a, const Record& b) {
  return a.text == b.text && a.cut == b.cut && (!a.cut || (a.length == b.length && a.rest == b.rest));
}

bool is_number(std::string_view t) {
  if (t.find_first_not_of('*') == std::string_view::npos) return true;
  std::size_t i = t.front() == '-' ? 1 : 0;
  int digits = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0;
}

const std::vector<Token>& tokens_of(Record& r) {
  if (r.tokenized) return r.tokens;
  r.tokenized = true;
  const std::string& s = r.text;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(s.find(' ', i), s.size());
    Token t;
    t.first = static_cast<int>(i) + 1;
    t.last = static_cast<int>(end);
    t.number = is_number(std::string_view(s).substr(i, end - i));
    r.tokens.push_back(t);
    i = end;
  }
  return r.tokens;
}

std::string_view token_text(const Record& r, const Token& t) {
  return std::string_view(r.text).substr(static_cast<std::size_t>(t.first - 1),
                                         static_cast<std::size_t>(t.last - t.first + 1));
}

// The same layout: the same texts in the same columns, and numbers
// ending in the same columns (a field is filled from the right).
// A record cut has no layout to go by: only the same text is the same shape.
bool same_shape(Record& a, Record& b) {
  if (a.cut || b.cut) return same_text(a, b);
  const std::vector<Token>& x = tokens_of(a);
  const std::vector<Token>& y = tokens_of(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].number != y[i].number || x[i].last != y[i].last) return false;
    if (!x[i].number && (x[i].first != y[i].first || token_text(a, x[i]) != token_text(b, y[i]))) return false;
  }
  return true;
}

// Records one at a time from a byte source, normalised as they are read.
// A record keeps at most record_kept_length bytes, whatever the length of
// its line. A NUL byte or a line longer than longest_report_line ends the
// reading: such data is no report, and may have no end (/dev/zero).
class RecordReader {
 public:
  explicit RecordReader(const ByteSource& source)
      // Left uninitialised (not every standard library of ours has
      // make_unique_for_overwrite).
      : source_(source), block_(new char[block_size]) {}

  bool failed() const { return failed_; }
  // Why the data is no report; empty while it may be one.
  const std::string& refused() const { return refused_; }
  bool stopped() const { return failed_ || !refused_.empty(); }

  bool next(Record& r) {
    for (;;) {
      if (stopped()) return false;
      start_line(r);
      bool line_end = false;
      while (!line_end) {
        if (at_ == end_ && !refill()) break;
        const char* start = block_.get() + at_;
        const void* found = std::memchr(start, '\n', end_ - at_);
        const std::size_t n = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - start)
                                               : end_ - at_;
        if (!take(r, start, n)) return false;
        at_ += n;
        if (found != nullptr) {
          ++at_;
          line_end = true;
        }
      }
      if (failed_) return false;
      if (!line_end) {
        // The last line of the data: a Ctrl-Z at its very end marks the
        // end of a file on old systems.
        if (raw_ > 0 && last_ == ctrl_z) {
          --raw_;
          if (rest_length_ > 0) {
            --rest_length_;
            through_ = through_before_last_;
            through_rest_ = rest_before_last_;
          } else {
            r.text.pop_back();
          }
        }
        if (raw_ == 0) return false;
      }
      r.line = ++line_;
      finish_line(r);
      if (eject_ && r.text.empty()) {
        eject_pending_ = true;
        if (!line_end) return false;
        continue;
      }
      r.after_eject = eject_ || eject_pending_;
      eject_pending_ = false;
      r.examined = r.title = r.tokenized = false;
      r.tokens.clear();
      return true;
    }
  }

 private:
  void start_line(Record& r) {
    r.text.clear();
    raw_ = 0;
    last_ = '\n';
    leading_ = true;
    eject_ = false;
    rest_length_ = through_ = through_before_last_ = 0;
    rest_ = through_rest_ = rest_before_last_ = RestDigest{};
  }

  // Bytes of the line, without its line feed. A page eject is a form feed
  // before the text, or else a "1" in column 1, which becomes a blank.
  bool take(Record& r, const char* bytes, std::size_t n) {
    if (n == 0) return true;
    if (bytes + n > nul_) {
      const long long column = raw_ + (nul_ - bytes) + 1;
      refused_ = "line " + std::to_string(line_ + 1) + " holds a NUL byte in column " + std::to_string(column);
      return false;
    }
    if (raw_ + static_cast<long long>(n) > longest_report_line) {
      refused_ =
          "line " + std::to_string(line_ + 1) + " is longer than " + std::to_string(longest_report_line) + " bytes";
      return false;
    }
    raw_ += static_cast<long long>(n);
    last_ = bytes[n - 1];
    std::size_t at = 0;
    if (leading_) {
      while (at < n && bytes[at] == '\f') ++at;
      if (at > 0) eject_ = true;
      if (at == n) return true;
      leading_ = false;
      if (!eject_ && bytes[at] == '1') {
        eject_ = true;
        r.text += ' ';
        ++at;
      }
    }
    const std::size_t kept = std::min(record_kept_length - r.text.size(), n - at);
    r.text.append(bytes + at, kept);
    at += kept;
    if (at == n) return true;
    // Past record_kept_length: the digest of the rest up to its last byte
    // that is not a blank or CR (trailing ones do not count), and that
    // digest as it stood before the last byte, for a Ctrl-Z that ends the
    // data. Held in locals: the bytes' type may alias the reader's members.
    RestDigest rest = rest_;
    RestDigest through_rest = through_rest_;
    RestDigest before_last = rest_before_last_;
    long long length = rest_length_;
    long long through = through_;
    long long through_before_last = through_before_last_;
    for (; at < n; ++at) {
      const unsigned char c = static_cast<unsigned char>(bytes[at]);
      through_before_last = through;
      before_last = through_rest;
      rest.add(c);
      ++length;
      if (c != ' ' && c != '\r') {
        through = length;
        through_rest = rest;
      }
    }
    rest_ = rest;
    through_rest_ = through_rest;
    rest_before_last_ = before_last;
    rest_length_ = length;
    through_ = through;
    through_before_last_ = through_before_last;
    return true;
  }

  // Trailing blanks and CRs go; a record that still runs past
  // record_kept_length is cut there.
  void finish_line(Record& r) {
    r.cut = through_ > 0;
    if (r.cut) {
      r.length = static_cast<long long>(record_kept_length) + through_;
      r.rest = through_rest_;
      return;
    }
    std::size_t end = r.text.size();
    while (end > 0 && (r.text[end - 1] == ' ' || r.text[end - 1] == '\r')) --end;
    r.text.resize(end);
    r.length = static_cast<long long>(end);
    r.rest = RestDigest{};
  }

  bool refill() {
    if (ended_) return false;
    const long n = source_(block_.get(), block_size);
    if (n <= 0) {
      ended_ = true;
      failed_ = n < 0;
      return false;
    }
    at_ = 0;
    end_ = static_cast<std::size_t>(n);
    const void* nul = std::memchr(block_.get(), '\0', end_);
    nul_ = nul != nullptr ? static_cast<const char*>(nul) : block_.get() + end_;
    return true;
  }

  static constexpr std::size_t block_size = 64 * 1024;
  const ByteSource& source_;
  std::unique_ptr<char[]> block_;  // read into before it is looked at
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  const char* nul_ = nullptr;  // the first NUL byte of the block, or its end
  bool ended_ = false;
  bool failed_ = false;
  std::string refused_;
  bool eject_pending_ = false;
  long long line_ = 0;
  // The line being read: its bytes so far and the last of them.
  long long raw_ = 0;
  char last_ = '\n';
  bool leading_ = true;  // nothing but form feeds yet
  bool eject_ = false;
  // Its bytes past record_kept_length: how many, their digest, and how
  // many up to the last that is not a blank or CR, with their digest.
  long long rest_length_ = 0;
  RestDigest rest_;
  long long through_ = 0;
  RestDigest through_rest_;
  long long through_before_last_ = 0;
  RestDigest rest_before_last_;
};

// A number as printed: its digits as an integer and how many follow the
// point; none for asterisks or more digits than an integer holds.
struct Printed {
  bool valid = false;
  std::int64_t digits = 0;
  int decimals = 0;
};

Printed printed(std::string_view t) {
  Printed p;
  if (t.front() == '*') return p;
  const bool negative = t.front() == '-';
  int count = 0;
  bool point = false;
  for (char ch : t.substr(negative ? 1 : 0)) {
    if (ch == '.') {
      point = true;
      continue;
    }
    if (++count > 17) return p;
    p.digits = p.digits * 10 + (ch - '0');
    if (point) ++p.decimals;
  }
  if (negative) p.digits = -p.digits;
  p.valid = true;
  return p;
}

// The digits in units of `decimals` decimals; nothing where that is more
// than 64 bits hold.
std::optional<std::int64_t> scaled(const Printed& p, int decimals) {
  std::int64_t v = p.digits;
  for (int i = p.decimals; i < decimals; ++i) {
    if (__builtin_mul_overflow(v, 10, &v)) return std::nullopt;
  }
  return v;
}

// NEW less OLD in units of the last digit of the one with more decimals;
// nothing for asterisks or more digits than 64 bits hold, either number's
// or their difference's.
void count_digits(Difference& d) {
  const Printed a = printed(d.old_text);
  const Printed b = printed(d.new_text);
  if (!a.valid || !b.valid) return;
  d.decimals = std::max(a.decimals, b.decimals);
  d.same_decimals = a.decimals == b.decimals;
  const std::optional<std::int64_t> from = scaled(a, d.decimals);
  const std::optional<std::int64_t> to = scaled(b, d.decimals);
  std::int64_t ulps = 0;
  if (from && to && !__builtin_sub_overflow(*to, *from, &ulps)) d.ulps = ulps;
}

// " (+3 in the last digit)", or with the unit when the two show other
// digits; empty without a count.
std::string difference_text(const Difference& d) {
  if (!d.ulps) return {};
  std::string text = " (" + std::string(*d.ulps > 0 ? "+" : "") + std::to_string(*d.ulps);
  if (d.same_decimals) return text + " in the last digit)";
  std::string unit =
      d.decimals == 0 ? "1" : "0." + std::string(static_cast<std::size_t>(d.decimals - 1), '0') + "1";
  return text + " in units of " + unit + ")";
}

// The report's text as a listing shows it: quoted, control characters
// as \xNN.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (const char byte : text) {
    const auto ch = static_cast<unsigned char>(byte);
    if (ch < 32 || ch == 127) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[ch >> 4];
      out += hex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

// A record cut is shown by its first bytes and its length.
std::string shown(std::string_view text, long long length) {
  if (length <= static_cast<long long>(text.size())) return shown(text);
  return shown(text) + "... (" + std::to_string(length) + " characters)";
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Where in the report a record stands, followed through the archived one:
// the case (its number and title), damage table or economic section, and
// the levels' headings of the case.
class ReportPlace {
 public:
  // Takes the record's place in the report; true for a case's title.
  bool take(const Record& r) {
    if (r.after_eject) expect_title_ = true;
    if (expect_title_ && !r.text.empty()) {
      expect_title_ = false;
      if (r.text.starts_with("          RATE  OF  INCOME")) {
        economic_ = true;
        return false;
      }
      ++case_number_;
      title_ = trimmed(r.text);
      economic_ = false;
      levels_.clear();
      return true;
    }
    if (r.text.starts_with("          FREQ-     DAMAGE")) {
      // W2: the level headings stand in columns 61 to 70, 71 to 80, ...
      levels_.clear();
      for (std::size_t at = 60; at < r.text.size(); at += 10) levels_.push_back(trimmed(r.text.substr(at, 10)));
    }
    return false;
  }


  // The heading of the column whose fields end at `last`.
  std::string heading(int last) const {
    if (economic_) {
      switch (last) {
        case 12: return "N";
        case 30: return "(1)=(1+G)**N";
        case 50: return "(2)=(1+I)**N";
        case 70: return "(3)=(1)/(2)";
      }
    }
    switch (last) {
      case 19: return "FREQUENCY";
      case 29: return "DAMAGE";
      case 39: return "AVERAGE DAMAGE";
      case 49: return "DISCRETE FREQUENCY";
      case 59: return "BEFORE";
    }
    if (last >= 69 && (last - 69) % 10 == 0) {
      const std::size_t k = static_cast<std::size_t>(last - 69) / 10;
      if (k < levels_.size() && !levels_[k].empty()) return levels_[k];
      return "level " + std::to_string(k + 1);
    }
    return "column " + std::to_string(last);
  }

  bool economic() const { return economic_; }
  // 0 before the first case.
  int case_number() const { return case_number_; }
  const std::string& title() const { return title_; }

 private:
  bool expect_title_ = false;
  bool economic_ = false;
  int case_number_ = 0;
  std::string title_;
  std::vector<std::string> levels_;
};

class Comparer {
 public:
  Comparer(std::string_view old_name, const ByteSource& old_bytes, std::string_view new_name,
           const ByteSource& new_bytes, const DifferenceSink& each)
      : old_name_(old_name), new_name_(new_name), old_reader_(old_bytes), new_reader_(new_bytes), each_(each) {}

  Comparison go() {
    for (;;) {
      const bool has_old = fill(old_, old_reader_, 1);
      const bool has_new = fill(new_, new_reader_, 1);
      // A report that cannot be read on, or is none, ends the comparison
      // where its last record read stood.
      if ((!has_old && old_reader_.stopped()) || (!has_new && new_reader_.stopped())) break;
      if (!has_old && !has_new) break;
      if (!has_new) {
        only_in_old();
        continue;
      }
      if (!has_old) {
        only_in_new();
        continue;
      }
      Record& o = examined_old();
      Record& n = new_.front();
      if (same_text(o, n)) {
        ++result_.records;
        old_.pop_front();
        new_.pop_front();
        continue;
      }
      if (!o.title && same_shape(o, n)) {
        // A year row left out looks like every later row's numbers
        // changed: records that agree exactly a little further on say
        // what happened.
        if (const int extra = realign_exactly(); extra != 0) {
          skip(extra);
          continue;
        }
        numbers(o, n);
        ++result_.records;
        old_.pop_front();
        new_.pop_front();
        continue;
      }
      // A title that differs is one record that differs; elsewhere a
      // record may have been left out or put in. Where nothing lines up
      // again, the next few records are taken in pairs without a search.
      const int extra = o.title || cooldown_ > 0 ? 0 : realign();
      if (extra != 0) {
        skip(extra);
      } else {
        if (cooldown_ == 0 && !o.title) cooldown_ = pairs_after_a_search;
        text(o, n);
        ++result_.records;
        old_.pop_front();
        new_.pop_front();
      }
      if (cooldown_ > 0) --cooldown_;
    }
    result_.read_failed = old_reader_.failed() || new_reader_.failed();
    for (auto [reader, name] : {std::pair{&old_reader_, old_name_}, std::pair{&new_reader_, new_name_}}) {
      if (result_.refused.empty() && !reader->refused().empty()) {
        result_.refused = std::string(name) + " is not a report: " + reader->refused();
      }
    }
    return result_;
  }

 private:
  // How far ahead a record left out or put in is looked for, and how
  // many records in a row must then agree in their layout.
  static constexpr int window = 128;
  static constexpr int run = 3;
  static constexpr int pairs_after_a_search = 16;
  static constexpr int near = 8;

  static bool fill(std::deque<Record>& records, RecordReader& reader, std::size_t count) {
    while (records.size() < count) {
      Record r;
      if (!reader.next(r)) break;
      records.push_back(std::move(r));
    }
    return records.size() >= count;
  }

  Record& examined_old() {
    Record& o = old_.front();
    if (!o.examined) {
      o.examined = true;
      o.title = place_.take(o);
    }
    return o;
  }

  // Records put in (negative) or left out (positive) before the two
  // reports go on alike in their layout; 0 when none are found.
  int realign() {
    for (int d = 1; d <= window; ++d) {
      if (agree_from(old_, old_reader_, d, new_, new_reader_, false)) return d;
      if (agree_from(new_, new_reader_, d, old_, old_reader_, false)) return -d;
    }
    return 0;
  }

  // The same, for a few records, where the two go on with the same text.
  int realign_exactly() {
    for (int d = 1; d <= near; ++d) {
      if (agree_from(old_, old_reader_, d, new_, new_reader_, true)) return d;
      if (agree_from(new_, new_reader_, d, old_, old_reader_, true)) return -d;
    }
    return 0;
  }

  void skip(int extra) {
    for (int i = 0; i < extra; ++i) only_in_old();
    for (int i = 0; i < -extra; ++i) only_in_new();
  }

  // True when `a` from record `skip` on agrees with `b` from its start
  // (in their text, or in their layout), for `run` records or to the end
  // of both, and not only in empty records.
  static bool agree_from(std::deque<Record>& a, RecordReader& ra, int skip, std::deque<Record>& b, RecordReader& rb,
                         bool text) {
    const std::size_t from = static_cast<std::size_t>(skip);
    fill(a, ra, from + run);
    fill(b, rb, run);
    bool something = false;
    for (std::size_t t = 0; t < run; ++t) {
      const bool in_a = from + t < a.size();
      const bool in_b = t < b.size();
      if (!in_a || !in_b) return in_a == in_b && (something || t > 0);
      Record& x = a[from + t];
      Record& y = b[t];
      if (text ? !same_text(x, y) : !same_shape(x, y)) return false;
      something = something || !x.text.empty();
    }
    return something;
  }

  // A difference at `column` of a record, placed in OLD's case.
  Difference found(DifferenceKind kind, int column) const {
    Difference d;
    d.kind = kind;
    d.column = column;
    d.case_number = place_.case_number();
    if (d.case_number > 0) d.case_title = place_.title();
    return d;
  }

  static void take_old(Difference& d, const Record& o) {
    d.old_line = o.line;
    d.old_text = o.text;
    d.old_length = o.length;
  }
  static void take_new(Difference& d, const Record& n) {
    d.new_line = n.line;
    d.new_text = n.text;
    d.new_length = n.length;
  }

  void numbers(Record& o, Record& n) {
    const std::vector<Token>& x = tokens_of(o);
    const std::vector<Token>& y = tokens_of(n);
    // The row: the frequency or the year in the first field, or the
    // record's own words before its numbers ("SUM", "ALPHA").
    std::string row;
    bool labelled = false;
    std::size_t first_number = 0;
    while (first_number < x.size() && !x[first_number].number) {
      const std::string_view word = token_text(o, x[first_number]);
      if (word == "=") {
        labelled = true;
      } else {
        row += (row.empty() ? "" : " ") + std::string(word);
      }
      ++first_number;
    }
    if (first_number == 0 && !x.empty()) {
      const bool year = place_.economic() && x[0].last == 12;
      row = (year ? "year " : "frequency ") + std::string(token_text(o, x[0]));
    }
    ++result_.number_lines;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!x[i].number) continue;
      const std::string_view a = token_text(o, x[i]);
      const std::string_view b = token_text(n, y[i]);
      if (a == b) continue;
      ++result_.numbers;
      Difference d = found(DifferenceKind::number, x[i].first);
      d.old_line = o.line;
      d.new_line = n.line;
      d.row = row;
      if (!labelled) d.heading = place_.heading(x[i].last);
      d.old_text = a;
      d.new_text = b;
      d.old_length = static_cast<long long>(a.size());
      d.new_length = static_cast<long long>(b.size());
      count_digits(d);
      each_(d);
    }
  }

  void text(Record& o, Record& n) {
    std::size_t at = 0;
    while (at < o.text.size() && at < n.text.size() && o.text[at] == n.text[at]) ++at;
    ++result_.text_lines;
    Difference d = found(o.title ? DifferenceKind::title : DifferenceKind::record, static_cast<int>(at) + 1);
    take_old(d, o);
    take_new(d, n);
    each_(d);
  }

  void only_in_old() {
    Record& o = examined_old();
    ++result_.text_lines;
    ++result_.records;
    Difference d = found(DifferenceKind::only_in_old, 1);
    take_old(d, o);
    each_(d);
    old_.pop_front();
  }

  void only_in_new() {
    const Record& n = new_.front();
    ++result_.text_lines;
    Difference d = found(DifferenceKind::only_in_new, 1);
    take_new(d, n);
    each_(d);
    new_.pop_front();
  }

  std::string_view old_name_;
  std::string_view new_name_;
  RecordReader old_reader_;
  RecordReader new_reader_;
  const DifferenceSink& each_;
  std::deque<Record> old_;
  std::deque<Record> new_;
  ReportPlace place_;
  Comparison result_;
  int cooldown_ = 0;
};

}  // namespace

std::string_view difference_kind_name(DifferenceKind kind) {
  switch (kind) {
    case DifferenceKind::number: return "number";
    case DifferenceKind::record: return "record";
    case DifferenceKind::title: return "title";
    case DifferenceKind::only_in_old: return "only in old";
    case DifferenceKind::only_in_new: return "only in new";
  }
  return {};
}

Comparison compare_reports(std::string_view old_name, const ByteSource& old_bytes, std::string_view new_name,
                           const ByteSource& new_bytes, const DifferenceSink& each) {
  return Comparer(old_name, old_bytes, new_name, new_bytes, each).go();
}

std::string listing_line(std::string_view old_name, std::string_view new_name, const Difference& d) {
  const bool in_new = d.kind == DifferenceKind::only_in_new;
  // "NAME:LINE:COLUMN: case 2 (TITLE), ", the line of the report named.
  std::string line(in_new ? new_name : old_name);
  line += ':' + std::to_string(in_new ? d.new_line : d.old_line) + ':' + std::to_string(d.column) + ": ";
  if (d.case_number > 0) line += "case " + std::to_string(d.case_number) + " (" + d.case_title + "), ";
  // Where NEW has the record on another line, that line.
  const std::string ends =
      d.new_line == d.old_line ? "\n" : " (" + std::string(new_name) + ":" + std::to_string(d.new_line) + ")\n";
  switch (d.kind) {
    case DifferenceKind::number:
      line += d.row;
      if (!d.heading.empty()) line += (d.row.empty() ? "" : ", ") + d.heading;
      return line + ": " + d.old_text + " against " + d.new_text + difference_text(d) + ends;
    case DifferenceKind::record:
    case DifferenceKind::title:
      line += d.kind == DifferenceKind::title ? "the title differs: " : "the record differs: ";
      return line + shown(d.old_text, d.old_length) + " against " + shown(d.new_text, d.new_length) + ends;
    case DifferenceKind::only_in_old:
      return line + "only in " + std::string(old_name) + ": " + shown(d.old_text, d.old_length) + "\n";
    case DifferenceKind::only_in_new:
      return line + "only in " + std::string(new_name) + ": " + shown(d.new_text, d.new_length) + "\n";
  }
  return line + "\n";
}

std::string comparison_summary(std::string_view old_name, std::string_view new_name, const Comparison& c) {
  std::string text = std::string(old_name) + " and " + std::string(new_name);
  if (c.agree()) return text + " agree: " + std::to_string(c.records) + " records compared\n";
  text += " differ: " + std::to_string(c.numbers) + (c.numbers == 1 ? " number" : " numbers") + " in " +
          std::to_string(c.number_lines) + (c.number_lines == 1 ? " record, " : " records, ") +
          std::to_string(c.text_lines) + (c.text_lines == 1 ? " other record" : " other records") + "\n";
  return text;
}

namespace {

// A comparison that ran to its end, or to data that is no report.
ComparedReports outcome(const Comparison& c) {
  ComparedReports r;
  r.counts = c;
  r.status = c.agree() ? runtime::exit_status::success : runtime::exit_status::error;
  if (!c.refused.empty()) {
    r.status = runtime::exit_status::usage;
    r.error = c.refused;
  }
  return r;
}

}  // namespace

ComparedReports compare_report_files(const std::string& old_name, const std::string& new_name,
                                     const DifferenceSink& each) {
  platform::ReadOnlyFile old_file = platform::ReadOnlyFile::open(old_name);
  platform::ReadOnlyFile new_file = platform::ReadOnlyFile::open(new_name);
  for (auto [file, name] : {std::pair{&old_file, &old_name}, std::pair{&new_file, &new_name}}) {
    if (!file->ok()) return {2, {}, "cannot read " + *name + ": " + file->reason()};
  }
  // Bytes read; 0 at the end of the data, -1 when the system refused.
  const auto source = [](platform::ReadOnlyFile& file) {
    return [&file](char* b, std::size_t n) -> long {
      const platform::ReadResult r = file.read(b, n);
      if (r.count > 0) return static_cast<long>(r.count);
      return file.ok() ? 0 : -1;
    };
  };
  const ByteSource old_bytes = source(old_file);
  const ByteSource new_bytes = source(new_file);
  ComparedReports r = outcome(compare_reports(old_name, old_bytes, new_name, new_bytes, each));
  if (r.status != runtime::exit_status::usage && r.counts.read_failed) {
    const bool old_failed = !old_file.reason().empty();
    r.status = runtime::exit_status::usage;
    r.error = "cannot read " + (old_failed ? old_name : new_name) + ": " +
              (old_failed ? old_file.reason() : new_file.reason());
  }
  return r;
}

ComparedReports compare_report_bytes(std::string_view old_report, std::string_view old_name,
                                     std::string_view new_report, std::string_view new_name,
                                     const DifferenceSink& each) {
  const auto source = [](std::string_view bytes) {
    return [bytes, at = std::size_t{0}](char* b, std::size_t n) mutable -> long {
      const std::size_t count = std::min(n, bytes.size() - at);
      if (count > 0) std::memcpy(b, bytes.data() + at, count);
      at += count;
      return static_cast<long>(count);
    };
  };
  return outcome(compare_reports(old_name, source(old_report), new_name, source(new_report), each));
}

}  // namespace floodeval::analysis
