// The two study readers. The JSON reader is a strict parser of its own
// that walks the document once, keeping the study's fields and checking
// (but not keeping) everything else, so that a run's whole --json output,
// year tables and all, is read in one pass with little memory.
#include "analysis/decks/study_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "analysis/model/case_data.h"
#include "analysis/decks/nearest_single.h"
#include "analysis/decks/table_text.h"
#include "recordio/file_naming.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

// --- JSON

// The document's object is walked member by member; the items of its
// "cases" list are handed out one at a time between them.
class JsonReader : public JsonWalker {
 public:
  // The base takes the text and the place to start from; this class adds only the state that lets
  // the walk stop after one case and go on at the next call.
  explicit JsonReader(std::unique_ptr<Window> text, std::size_t from = 0) : JsonWalker(std::move(text), from) {}

  // The next case, or false at the end of the document or an error.
  bool next_case(StudyCase& c) {
    // False means either the end or an error; finish() tells which. Nothing in c has been touched
    // yet at that point.
    if (!to_next_case()) return false;
    // The caller may hand in the case it has just moved from or used, so every field is put back
    // before reading; a member left out of the JSON would otherwise keep the last case's value.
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
    // Gathered over the cases for finish(), which derives a missing option from it.
    any_economics_ = any_economics_ || c.has_economics;
    // Set only after a whole case, so the next call first takes the case's index off the path and
    // reads the ',' or ']' behind it.
    place_ = Place::after_case;
    return true;
  }

  // After the last case: the document's end, and the study's error.
  std::string finish() {
    // Meant to be called once next_case() has returned false. Without an error the walk then
    // stands just behind the closing '}', and only blanks may follow.
    if (error_.empty()) {
      blanks();
      if (s_.has(at_)) fail("text after the end of the JSON document");
    }
    if (error_.empty() && !cases_) fail("the study has no \"cases\" list");
    // Left out, the option follows the cases: on when they carry economics.
    if (error_.empty() && !pvopt_) pvopt_ = any_economics_ ? 1 : 0;
    // The second walk is made only for some other error; when the error already is the run's end,
    // it stands. It also stands when the text cannot be had again or the second walk finds no
    // failed end.
    if (!error_.empty() && !run_failed_) {
      // The JSON of a run cut short may hold what no study holds (a null
      // for an option never read) before its end: the end is told first.
      if (std::unique_ptr<Window> text = s_.again()) {
        // A fresh reader, since this one's place, line and path are those of the error. It starts
        // at first_, not at 0.
        JsonReader again(std::move(text), first_);
        if (std::string ended = again.failed_end(); !ended.empty()) error_ = std::move(ended);
      }
    }
    return error_;
  }

  // Empty until the member has been read or finish() has filled in the default. In a document with
  // "pvopt" behind "cases" it is therefore still empty while the cases are handed out.
  const std::optional<std::int32_t>& pvopt() const { return pvopt_; }
  int pvopt_line() const { return pvopt_line_; }

 private:
  // Initialised after the base class, so at_ already has its starting value, and before any
  // walking moves it.
  std::size_t first_ = at_;  // where the document begins (after a byte-order mark)
  // Where the walk of the document's object stands between cases.
  enum class Place { start, member, case_item, after_case, done };
  // From start to member; a "cases" list that is not empty leads to case_item, then after_case and
  // case_item in turn until ']', and back to member; the closing '}' leads to done.
  Place place_ = Place::start;
  // Counts from 0 and advances only once the separator behind a case has been read.
  long long case_index_ = 0;
  bool cases_ = false;
  bool end_ = false;
  bool any_economics_ = false;
  std::optional<std::int32_t> pvopt_;
  int pvopt_line_ = 1;

  // Walks the document's object up to the next case's item: false at its
  // end or an error.
  bool to_next_case() {
    // Each turn does one step and moves place_ on; the loop leaves at a case's item, at the end,
    // or when a step has set error_.
    while (error_.empty()) {
      switch (place_) {
        case Place::start:
          blanks();
          if (!s_.has(at_)) {
            // Skipping blanks may have moved the line on; an empty study is reported at its first
            // line.
            line_ = 1;
            return fail("the study is empty: a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}");
          }
          if (!at_char('{')) return fail("a JSON study is an object, {\"pvopt\": ..., \"cases\": [...]}");
          // open() is false for an empty object, which is then finished at once; finish() goes on
          // to report the missing "cases".
          place_ = open('}') ? Place::member : Place::done;
          break;
        case Place::member: {
          const std::string* name = member_name();
          if (name == nullptr) return false;
          const std::string& key = *name;
          if (key == "cases") {
            if (!once(cases_, key)) return false;
            if (!at_char('[')) return fail("expected a list [...], found " + found());
            // With items in the list the member stays open: the break skips member_done() below,
            // and after_case calls it when the list closes. An empty list falls through and is
            // closed here like any other member.
            if (open(']')) {
              case_index_ = 0;
              place_ = Place::case_item;
              break;
            }
          } else if (key == "pvopt") {
            // The optional itself records whether the member was met, so once() gets a throwaway
            // flag made from it.
            bool seen = pvopt_.has_value();
            if (!once(seen, key)) return false;
            pvopt_line_ = line_;
            std::int32_t v = 0;
            if (!integer(v)) return false;
            pvopt_ = v;
          } else if (key == "end") {
            // An "end" that stands behind "cases" is judged only after the cases have been handed
            // out, so a caller taking them one by one must still look at the error before relying
            // on them.
            if (!once(end_, key) || !run_end()) return false;
          } else if (!skip_value()) {
            return false;
          }
          if (!member_done()) return false;
          break;
        }
        case Place::case_item:
          blanks();
          // Only after a ',' can this be reached, since open() has already dealt with the empty
          // list: "[{...},]" is refused, "[]" is not.
          if (case_index_ > 0 && at_char(']')) return fail("a list item is missing after the last ','");
          // Case 0 is pushed as -1 and case 2 as -3, so the first one is negative too. The entry
          // stays on the path while the case is read, and after_case takes it off.
          path_.push_index(-1 - case_index_);
          return true;
        case Place::after_case: {
          path_.pop();
          bool closed = false;
          if (!separator(']', "a list item", closed)) return false;
          ++case_index_;
          // Set before member_done(), which overwrites it with member or done when the list has
          // closed. In the other order the walk would look for a case behind ']'.
          place_ = Place::case_item;
          if (closed && !member_done()) return false;
          break;
        }
        // The place never leaves done, so further calls keep returning false.
        case Place::done: return false;
      }
    }
    return false;
  }

  // After a member of the document's object.
  bool member_done() {
    // Takes the member's name off the path before the separator is read, so an error there is told
    // for the object and not for the member just finished.
    path_.pop();
    bool closed = false;
    if (!separator('}', "a member", closed)) return false;
    place_ = closed ? Place::done : Place::member;
    return true;
  }

  bool run_failed_ = false;  // the error is the end of a run that did not end normally

  // Members may come in any order, so what is missing can be told only after the whole object has
  // been read. Economics may be left out; title, points and years may not, though the lists may be
  // empty.
  bool one_case(StudyCase& c) {
    // The blanks before the item are already skipped, so this is the line the case itself starts
    // on.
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
            // The point and its line are added together before the point is read, so points[k] and
            // point_lines[k] belong to each other; study_fault_text() finds a point's line by that
            // index. The years below keep the same pairing with level_lines.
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
            // null counts as no economics: has_economics stays false, just as when the member is
            // left out.
            if (at_char('n')) return word("null");
            return economics_object(c);
          }
          // A member with another name is passed over, not refused, which is what lets a case
          // carry more than a deck needs.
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
    // Runs on a fresh reader only, as it starts with the document's object. Text that is no object
    // has no run's end to tell.
    blanks();
    if (!at_char('{')) return {};
    bool end = false;
    // The result is ignored on purpose: an error in the second walk that is not a failed end
    // leaves run_failed_ false, so an empty string is returned and the caller keeps its first
    // error.
    object([&](std::string_view key) {
      // Only the first "end" is looked at; a repeated one is passed over, as this walk is not the
      // one that reports duplicates.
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
    // Returns true only for status 0. Any other status becomes the error of the whole document, so
    // the callers stop walking there.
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
    // Tells finish() that no second walk is needed, and failed_end() that error_ is the message it
    // looks for.
    run_failed_ = true;
    // Status 3 with the text "a", a line break and "b" gives "the run ended with status 3 (a b);
    // ..."; with an empty text the parentheses are left out.
    return fail("the run ended with status " + std::to_string(code) + (ending.empty() ? "" : " (" + ending + ")") +
                "; a deck is written only from a run that ended normally, with status 0");
  }

  // Both members are required, in any order, and each may be given once; p is complete only when
  // this returns true.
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
    // Checked in the order g, i, n, and the first one missing is named: an object with only "i" is
    // told that it has no "g".
    for (auto [given, name] : {std::pair{g, "g"}, std::pair{i, "i"}, std::pair{n, "n"}}) {
      if (!given) return fail(std::string("the economics have no \"") + name + "\"");
    }
    // Set last, so a case marked as having economics has all three values.
    c.has_economics = true;
    return true;
  }
};

// --- CSV

enum Column { case_key, title, freq, dmg, years, g, i, n, column_count };
// Indexed by Column, so the order here must be that of the enum. The names are lower case because
// header() folds a cell to lower case before comparing.
constexpr std::array<const char*, column_count> column_names{"case", "title", "freq", "dmg", "years", "g", "i", "n"};

// Reads rows and gathers those of one case into current_. A case's end shows only in the first row
// of the next one, so next_case() hands out the finished case and still puts the row just read
// into the new one before returning. The header must be read first, as it fills at_, through which
// the cells are found.
class CsvReader {
 public:
  CsvReader(std::unique_ptr<Window> text, std::size_t from) : text_(std::move(text)), records_(*text_, from) {}

  // The next case, whole once the row after its last has been read: false
  // after the last case or at an error.
  bool next_case(StudyCase& out) {
    if (!error_.empty() || done_) return false;
    // The header is read at the first call and not in the constructor, so its errors come out the
    // same way as those of the rows.
    if (!started_) {
      started_ = true;
      if (!header_line()) return false;
    }
    CsvRecord& record = record_;
    while (records_.next(record)) {
      if (blank(record)) continue;
      line_ = record.line;
      // Only extra cells are refused. A shorter row is taken, and cell() gives an empty view for
      // each cell it lacks.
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
      // A row with an empty name goes on with the open case. Names A, empty, A, B make two cases:
      // three rows for A, then B. A first row without a name opens an unnamed case.
      if (!open_ || (!row_key.empty() && row_key != key_)) {
        if (const auto earlier = began_.find(row_key); earlier != began_.end()) {
          return failed(line_, "the rows of case \"" + row_key + "\" do not stand together (it began on line " +
                                   std::to_string(earlier->second) + ")");
        }
        if (!row_key.empty()) began_.emplace(row_key, line_);
        // The finished case must go out before current_ is replaced below. The return waits for
        // row(), or the row just read would be lost.
        if (open_) {
          hand_out(out);
          ready = true;
        }
        open_ = true;
        key_ = row_key;
        // hand_out() has moved from current_, so it is built anew and not just added to.
        current_ = StudyCase{};
        current_.line = line_;
        current_.title_line = line_;
      }
      if (!row(record, cell)) return false;
      if (ready) return true;
    }
    if (!records_.error.empty()) return failed(0, records_.error);
    // Set before the last case is handed out, so the call after it returns false and reads no
    // further.
    done_ = true;
    // A header with no rows below it gives no case, and no error from this reader.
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
    // Settles what hand_out() took from the first case. Without an error the cases agree, so the
    // two are the same; with no cases the option is 0.
    if (error_.empty()) pvopt_ = economics_case_line_ != 0 ? 1 : 0;
    return error_;
  }

  // Known as soon as the first case has been handed out, before the rest is read.
  const std::optional<std::int32_t>& pvopt() const { return pvopt_; }
  int pvopt_line() const { return pvopt_line_; }

 private:
  // Declared before records_, which is built from *text_; the members are initialised in this
  // order.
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
    // Leaves any true with the first row that is not blank in record, or false when the text ran
    // out.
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
    // Keeps the line of the first such case only; finish() compares it with economics_case_line_
    // once all cases are known.
    if (!current_.has_economics && lacking_line_ == 0) lacking_line_ = current_.line;
    if (!pvopt_) pvopt_ = current_.has_economics ? 1 : 0;
    out = std::move(current_);
  }

  // Adds one row to current_. Point, year and economics are independent of each other, so a row
  // may hold one of each, and the lists run side by side down the rows with their own lengths.
  template <class Cell>
  bool row(const CsvRecord& record, const Cell& cell) {
    StudyCase& c = current_;
    // Reads the raw cell and not cell(), which would trim the leading blanks as well.
    if (at_[title] >= 0 && static_cast<std::size_t>(at_[title]) < record.cells.size()) {
      // The title as typed, trailing blanks aside: leading blanks are columns of the card.
      std::string t = record.cells[static_cast<std::size_t>(at_[title])];
      // "  AB  " has its last other character at index 3 and is cut to 4 characters, "  AB". A
      // cell of blanks alone becomes empty and counts as no title.
      const std::size_t last = t.find_last_not_of(' ');
      t.resize(last == std::string::npos ? 0 : last + 1);
      if (!t.empty()) {
        // The same title may be repeated on every row of the case; only a different one is
        // refused.
        if (!c.title.empty() && c.title != t) {
          return failed(line_, "a second title for the case, \"" + t + "\" (line " + std::to_string(c.title_line) +
                                   " gives \"" + c.title + "\")");
        }
        // Must come before the assignment below, which makes the title non-empty: the line kept is
        // that of the first row giving it.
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
      // Unlike the title, economics may stand on one row of the case only, even when the values
      // are the same.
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

  // Its size is the header's cell count, the most cells a row may have.
  std::vector<int> columns_;       // per cell of a row: its Column, or -1 for an empty name
  // The other way round: per Column, the index of its cell in a row, or -1 when the header does
  // not name it.
  std::array<int, column_count> at_{};
  std::unordered_map<std::string, int> began_;      // per name, the line its case began on
  int line_ = 0;
  const std::string example = "case,title,freq,dmg,years,g,i,n";

  // The message at its line; line 0: the message has its line already.
  bool failed(int line, const std::string& message) {
    // The first error is kept and later ones are dropped. Returns false so that a caller can
    // return it directly.
    if (error_.empty()) error_ = one_line(line == 0 ? message : std::to_string(line) + ": " + message);
    return false;
  }

  bool header(const CsvRecord& r) {
    at_.fill(-1);
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      std::string name = trimmed(r.cells[k]);
      // Folds A to Z only, by their distance of 32 in ASCII: "Freq" becomes "freq". Other
      // characters stay as they are.
      for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      int column = -1;
      for (int c = 0; c < column_count; ++c) {
        if (name == column_names[static_cast<std::size_t>(c)]) column = c;
      }
      // An unnamed column is allowed and its cells are not read; a name that is not known is
      // refused, so a misspelt column does not pass as absent.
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
      // Pushed for unnamed columns too, so the size stays the header's cell count.
      columns_.push_back(column);
    }
    if (at_[freq] < 0 || at_[dmg] < 0) {
      failed(r.line, "the header needs the columns freq and dmg at least, e.g. " + example);
      return false;
    }
    // Counts the columns present: 0 or 3 is accepted, 1 or 2 is not.
    const int economics = (at_[g] >= 0) + (at_[i] >= 0) + (at_[n] >= 0);
    if (economics != 0 && economics != 3) {
      failed(r.line, "the economics need all three columns g, i and n");
      return false;
    }
    return true;
  }

  // v is written only on success. Text that is no number and a number no finite single can hold
  // get different messages.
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
    if (!whole_number(text, v)) {
      failed(line_, std::string(name) + " " + not_a_number(std::string(text), true));
      return false;
    }
    return true;
  }
};

// Deck numbers count from 1 and JSON indices from 0: case 2, point 3, field 1 gives
// "cases[1].points[2].dmg".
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

// The entries are made from pointers into this study's titles, points and years, so the study must
// stay alive and unchanged while they are used.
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
  // c is moved from and then handed in again; both readers give it fresh contents for each case.
  for (StudyCase c; reader.next_case(c);) study.cases.push_back(std::move(c));
  // Must follow the loop and precede the lines below: it finds the errors that only the end shows,
  // and settles the option.
  study.error = reader.finish();
  study.pvopt = reader.pvopt().value_or(0);
  study.pvopt_line = reader.pvopt_line();
  // A study with an error keeps no cases, not even those read before the error.
  if (!study.error.empty()) study.cases.clear();
  return study;
}

// JSON when the study's name says so or its first character is '{'.
bool is_json(Window& text, std::size_t from, std::string_view name) {
  if (named_json(name)) return true;
  // Only looks ahead; the reader chosen starts again at from.
  std::size_t at = from;
  while (text.has(at) && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  return text.has(at) && text[at] == '{';
}

}  // namespace

// Exactly one of json and csv is set, by the constructor, and the methods of StudyCases choose by
// whether json has a value.
struct StudyCases::Reader {
  std::optional<JsonReader> json;
  std::optional<CsvReader> csv;
  std::string error;
  bool finished = false;

  Reader(std::unique_ptr<Window> text, std::string_view name) {
    // The start and the format are found while text still owns the window; after the move below it
    // is null.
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
// Defined here, where Reader is complete, as the unique_ptr needs that to delete it.
StudyCases::~StudyCases() = default;

// Each number is read to its nearest single by the run's modes, not the
// caller's.
bool StudyCases::next(StudyCase& c) {
  Reader& r = *reader_;
  // Keeps finish() from running a second time when next() is called again after the end.
  if (r.finished) return false;
  const runtime::ArithmeticScope arithmetic;
  if (r.json ? r.json->next_case(c) : r.csv->next_case(c)) return true;
  r.finished = true;
  // Errors of the study as a whole appear only here, so cases already given out count only if
  // error() is empty after next() has returned false.
  r.error = r.json ? r.json->finish() : r.csv->finish();
  return false;
}

bool StudyCases::json() const { return reader_->json.has_value(); }

std::optional<std::int32_t> StudyCases::pvopt() const {
  return reader_->json ? reader_->json->pvopt() : reader_->csv->pvopt();
}

int StudyCases::pvopt_line() const { return reader_->json ? reader_->json->pvopt_line() : reader_->csv->pvopt_line(); }

// Stays empty until next() has returned false, even when the reader has met an error already.
const std::string& StudyCases::error() const { return reader_->error; }

Study read_json_study(std::string_view text) {
  const runtime::ArithmeticScope arithmetic;
  return whole_study(JsonReader(std::make_unique<Window>(text)), true);
}

Study read_csv_study(std::string_view text) {
  const runtime::ArithmeticScope arithmetic;
  auto window = std::make_unique<Window>(text);
  // Taken in a statement of its own, as the order in which a call's arguments are set up is not
  // fixed and the window is moved in the call below.
  const std::size_t from = after_mark(*window);
  return whole_study(CsvReader(std::move(window), from), false);
}

Study read_study(std::string_view text, std::string_view name) {
  const runtime::ArithmeticScope arithmetic;
  StudyCases::Reader reader(std::make_unique<Window>(text), name);
  return reader.json ? whole_study(*reader.json, true) : whole_study(*reader.csv, false);
}

// The line starts as the option's and is replaced when the fault belongs to a case; case_number 0
// marks a fault that does not.
std::string study_fault_text(bool json, int pvopt_line, const StudyCase* faulted, const DeckFault& f) {
  int line = pvopt_line;
  if (f.case_number != 0 && faulted != nullptr) {
    const StudyCase& c = *faulted;
    // Falls back on the case's own line when no line is kept for that item.
    auto nth = [&](const std::vector<int>& lines, std::size_t k) { return k < lines.size() ? lines[k] : c.line; };
    switch (f.card) {
      case DeckCard::option: break;
      case DeckCard::title: line = c.title_line; break;
      case DeckCard::count:
        // The lists count from 0, so the limit itself is the index of the first item too many:
        // with a limit of 3, lines[3] is the fourth. A shorter list has no such item, and the
        // case's line is told.
        line = f.field == 0 ? nth(c.point_lines, static_cast<std::size_t>(max_points))
                            : nth(c.level_lines, static_cast<std::size_t>(max_levels));
        break;
      case DeckCard::point: line = nth(c.point_lines, f.card_number - 1); break;
      case DeckCard::level: line = nth(c.level_lines, f.card_number - 1); break;
      // Without economics their line may be 0 or that of a null, so the case's line is used.
      case DeckCard::economic: line = c.has_economics ? c.economics_line : c.line; break;
    }
  }
  std::string text = std::to_string(line) + ": ";
  if (json) text += json_path(f) + ": ";
  return text + fault_text(f);
}

// case_number must lie within study.cases, which is empty after a read error: this is for faults
// found in a study that was read without one.
std::string study_fault_text(const Study& study, const DeckFault& f) {
  const StudyCase* faulted = f.case_number != 0 ? &study.cases[f.case_number - 1] : nullptr;
  return study_fault_text(study.json, study.pvopt_line, faulted, f);
}

}  // namespace floodeval::analysis
