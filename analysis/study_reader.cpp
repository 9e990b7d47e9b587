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
#include "analysis/table_text.h"
#include "recordio/file_naming.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

// --- JSON

class JsonReader : public JsonWalker {
 public:
  explicit JsonReader(std::string_view text) : JsonWalker(text) {}

  // Members may come in any order: flags record which were seen, and what depends on several of
  // them is settled after the object closes. A handler that returns false stops the walk, with the
  // reason in error_.
  Study read() {
    Study study;
    study.json = true;
    // Tested before the opening brace, so that a blank text is told apart from one that holds
    // something other than an object.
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
        // Kept so that a later fault in the option can be reported at its line.
        study.pvopt_line = line_;
        return integer(study.pvopt);
      }
      if (key == "cases") {
        if (!once(cases, key)) return false;
        return array([&](std::size_t) {
          // The case joins the list first and is filled in place; if it proves faulty, finish()
          // drops the whole list.
          study.cases.emplace_back();
          return one_case(study.cases.back());
        });
      }
      if (key == "end") return once(end, key) && run_end();
      // An unknown member is passed over without an error, which lets a run's full output serve as
      // a study.
      return skip_value();
    });
    // Looked at only after a clean walk; after a failed one the position is merely where the walk
    // stopped.
    if (error_.empty()) {
      blanks();
      if (at_ < s_.size()) fail("text after the end of the JSON document");
    }
    if (error_.empty() && !cases) fail("the study has no \"cases\" list");
    // A pvopt that was given stands as it is, even 0 beside cases with economics.
    if (error_.empty() && !pvopt) {
      // Left out, the option follows the cases: on when they carry economics.
      for (const StudyCase& c : study.cases) study.pvopt = study.pvopt || c.has_economics;
    }
    if (!error_.empty() && !run_failed_) {
      // The JSON of a run cut short may hold what no study holds (a null
      // for an option never read) before its end: the end is told first.
      JsonReader again(s_);
      // A fresh reader starts again from the top, since this one stopped at its error. It calls
      // failed_end() and not read(), so the second look cannot start a third. If it finds no
      // failed ending, the first error stands.
      if (std::string ended = again.failed_end(); !ended.empty()) error_ = std::move(ended);
    }
    return finish(study);
  }

 private:
  bool run_failed_ = false;  // the error is the end of a run that did not end normally

  // Any error empties the case list, so a caller never gets the cases read before the fault as
  // though they were the study.
  Study& finish(Study& study) {
    study.error = error_;
    if (!error_.empty()) study.cases.clear();
    return study;
  }

  // Title, points and years are required, economics may be left out, and other members are
  // skipped. The line where the case begins is kept as the fallback for faults that have no line
  // of their own.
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
              // One line is stored per point, at the same index as the point; study_fault_text
              // looks it up by card number. The levels below do the same.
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
            // A null is accepted and leaves has_economics unset, the same result as leaving the
            // member out.
            if (at_char('n')) return word("null");
            return economics_object(c);
          }
          return skip_value();
        })) {
      return false;
    }
    // The flags tell a missing list from an empty one: "years": [] passes, while no "years" at all
    // is refused.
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
      // Only the first end is examined; a repeated one is skipped like any other member, as this
      // pass looks for the ending and not for faults.
      if (key != "end" || end) return skip_value();
      end = true;
      return run_end();
    });
    // The walk may also stop at a syntax error. That is not a failed run, so nothing is returned
    // and the caller keeps its own message.
    return run_failed_ ? error_ : std::string();
  }

  // How the run whose JSON this is ended. A run that did not end
  // normally stopped before the end of its deck, or failed after it, and
  // its cases are not a deck to write: the study is refused.
  bool run_end() {
    // Shared by read() and failed_end(). False means either a malformed end or a run that failed;
    // run_failed_ tells the two apart.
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
    // The code starts at 0, which is also the normal status, so only the flag shows that a status
    // was really given.
    if (!status) return fail("the run's end has no \"status\"");
    if (code == 0) return true;
    // Its lines on one line.
    for (char& c : ending) c = c == '\n' ? ' ' : c;
    // Tells read() that the error already is the run's ending, and failed_end() that there is one
    // to return.
    run_failed_ = true;
    return fail("the run ended with status " + std::to_string(code) + (ending.empty() ? "" : " (" + ending + ")") +
                "; a deck is written only from a run that ended normally, with status 0");
  }

  bool point(DeckPoint& p) {
    if (!at_char('{')) return fail("a point is an object, {\"freq\": ..., \"dmg\": ...}");
    bool freq = false;
    bool dmg = false;
    if (!object([&](std::string_view key) {
          // The value is read only if the key was accepted, so a refused key leaves the point as
          // it was.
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

  // The three numbers belong together: the case counts as having economics only when g, i and n
  // were all read.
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
    // Names the first one missing, in the order g, i, n, whatever order the document used.
    for (auto [given, name] : {std::pair{g, "g"}, std::pair{i, "i"}, std::pair{n, "n"}}) {
      if (!given) return fail(std::string("the economics have no \"") + name + "\"");
    }
    c.has_economics = true;
    return true;
  }
};

// --- CSV


enum Column { case_key, title, freq, dmg, years, g, i, n, column_count };
// Indexed by the Column enumerators, so the two lists must keep the same order: dmg is 3 in both.
// A new column needs an entry in each.
constexpr std::array<const char*, column_count> column_names{"case", "title", "freq", "dmg", "years", "g", "i", "n"};

// Builds cases from rows. A row may add a point, a level and the economics at once, or any of them
// alone; a new name in the case column begins a case and an empty one continues it. The header's
// layout and the names seen stay in the members and are not reset, so one reader serves one study.
class CsvReader {
 public:
  Study read(std::string_view text) {
    Study study;
    CsvRecords records(text);
    CsvRecord record;
    bool any = false;
    // Passes over blank records ahead of the header. The loop also ends when no record is left or
    // reading one failed, which the next two tests separate, the failure first.
    while ((any = records.next(record)) && blank(record)) {
    }
    if (!records.error.empty()) return failed(study, 0, records.error);
    if (!any) return failed(study, 1, "the study is empty: it needs a header line such as " + example);
    if (!header(record, study)) return study;
    // A CSV has no place for the option, so faults in it are reported at the header's line.
    study.pvopt_line = record.line;
    std::string key;
    int economics_case_line = 0;
    while (records.next(record)) {
      if (blank(record)) continue;
      line_ = record.line;
      // A row may be shorter than the header, its missing cells counting as empty, but a longer
      // one has cells that belong to no column.
      if (record.cells.size() > columns_.size()) {
        return failed(study, line_, "this row has " + std::to_string(record.cells.size()) + " cells, the header " +
                                        std::to_string(columns_.size()));
      }
      // Gives an empty text for a column the header lacks and for a cell beyond the row's end, so
      // the code below need only test for empty.
      auto cell = [&](Column c) { return at_[c] < 0 || static_cast<std::size_t>(at_[c]) >= record.cells.size()
                                             ? std::string()
                                             : trimmed(record.cells[static_cast<std::size_t>(at_[c])]); };
      const std::string row_key = cell(case_key);
      // The first row begins a case even without a name. Names A, empty, A, B make two cases, the
      // first with three rows; another A after B is refused below, since the rows of a case must
      // be adjacent.
      if (study.cases.empty() || (!row_key.empty() && row_key != key)) {
        if (const auto earlier = began_.find(row_key); earlier != began_.end()) {
          return failed(study, line_, "the rows of case \"" + row_key + "\" do not stand together (it began on line " +
                                          std::to_string(earlier->second) + ")");
        }
        if (!row_key.empty()) began_.emplace(row_key, line_);
        study.cases.emplace_back();
        // Added together with the case, so both lists share an index when untitled cases are given
        // their names at the end.
        earlier_keys_.push_back(row_key);
        key = row_key;
        study.cases.back().line = line_;
        study.cases.back().title_line = line_;
      }
      StudyCase& c = study.cases.back();
      // Reads the raw cell instead of using cell(), which would trim the leading blanks too.
      if (at_[title] >= 0 && static_cast<std::size_t>(at_[title]) < record.cells.size()) {
        // The title as typed, trailing blanks aside: leading blanks are columns of the card.
        std::string t = record.cells[static_cast<std::size_t>(at_[title])];
        const std::size_t last = t.find_last_not_of(' ');
        t.resize(last == std::string::npos ? 0 : last + 1);
        if (!t.empty()) {
          // The same title may be repeated on each row of the case; only a different one is an
          // error. The line kept is that of the first.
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
      // A row with neither value adds no point, which allows rows that carry only a level or the
      // economics.
      if (!f.empty() || !d.empty()) {
        if (f.empty() || d.empty()) return failed(study, line_, "a point needs both freq and dmg");
        DeckPoint p;
        // On failure real() has already put the message in the study and emptied its cases, so
        // returning it is enough.
        if (!real(f, "freq", p.freq, study) || !real(d, "dmg", p.dmg, study)) return study;
        c.points.push_back(p);
        c.point_lines.push_back(line_);
      }
      // Levels are listed down the rows independently of the points: a row with freq 0.5, dmg 2
      // and years 10 adds both a point and a level, which need not have anything to do with each
      // other.
      if (const std::string y = cell(years); !y.empty()) {
        std::int32_t v = 0;
        if (!integer(y, "years", v, study)) return study;
        c.years.push_back(v);
        c.level_lines.push_back(line_);
      }
      const std::string eg = cell(g), ei = cell(i), en = cell(n);
      if (!eg.empty() || !ei.empty() || !en.empty()) {
        if (eg.empty() || ei.empty() || en.empty()) return failed(study, line_, "the economics need all of g, i and n");
        // Refused even when the values are the same, so the economics belong on one row of the
        // case.
        if (c.has_economics) {
          return failed(study, line_, "a second set of economics for the case (line " +
                                          std::to_string(c.economics_line) + " gives them)");
        }
        if (!real(eg, "g", c.g, study) || !real(ei, "i", c.i, study) || !integer(en, "n", c.n, study)) return study;
        c.has_economics = true;
        c.economics_line = line_;
        // Nonzero from here on means that some case has economics. Each later set overwrites it,
        // so the message below names the last one read.
        economics_case_line = line_;
      }
    }
    // A reading error ends the loop just as the end of the text does, so it has to be told apart
    // here, before the cases are completed.
    if (!records.error.empty()) return failed(study, 0, records.error);
    // A case without a title of its own is titled by its name.
    for (std::size_t k = 0; k < study.cases.size(); ++k) {
      // A case with neither title nor name keeps an empty title.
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
  // Per Column, the index of its cell in a row, or -1 when the header lacks it. The initial zeros
  // would point at the first cell, so header() must run before any row is read.
  std::array<int, column_count> at_{};
  std::vector<std::string> earlier_keys_;           // per case, its name
  std::unordered_map<std::string, int> began_;      // per name, the line its case began on
  // The line of the row being read, which real() and integer() put in their messages.
  int line_ = 0;
  const std::string example = "case,title,freq,dmg,years,g,i,n";

  // The message at its line; line 0: the message has its line already.
  Study& failed(Study& study, int line, const std::string& message) {
    // The first message wins. The cases are dropped with it, as in the JSON reader.
    if (study.error.empty()) study.error = one_line(line == 0 ? message : std::to_string(line) + ": " + message);
    study.cases.clear();
    return study;
  }

  // Works out where each column stands, in whatever order the header gives them. Returns false
  // with the fault already stored in the study.
  bool header(const CsvRecord& r, Study& study) {
    at_.fill(-1);
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      std::string name = trimmed(r.cells[k]);
      // Lowers ASCII letters only, so "Freq" and "FREQ" both match freq.
      for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      int column = -1;
      for (int c = 0; c < column_count; ++c) {
        if (name == column_names[static_cast<std::size_t>(c)]) column = c;
      }
      // A column with an empty name is tolerated: it counts toward the width of a row, but its
      // cells are never looked at.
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
    // The case, title and years columns may be absent; their cells then read as empty, and without
    // a case column the whole file is one case.
    if (at_[freq] < 0 || at_[dmg] < 0) {
      failed(study, r.line, "the header needs the columns freq and dmg at least, e.g. " + example);
      return false;
    }
    // Counts how many of the three are there; only none or all three will do.
    const int economics = (at_[g] >= 0) + (at_[i] >= 0) + (at_[n] >= 0);
    if (economics != 0 && economics != 3) {
      failed(study, r.line, "the economics need all three columns g, i and n");
      return false;
    }
    return true;
  }

  // Sets v only on success. Text that is no number and a number too large or small for a single
  // get separate messages.
  bool real(const std::string& text, const char* name, float& v, Study& study) {
    const NearestSingle r = nearest_single(text);
    if (r.kind == SingleText::not_a_number) {
      const bool comma = text.find(',') != std::string::npos;
      failed(study, line_, std::string(name) + " \"" + text + "\" is not a number" +
                               (comma ? " (decimals are written with a point: 0.5, not 0,5)" : ""));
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
    if (!whole_number(text, v)) {
      failed(study, line_, std::string(name) + " \"" + text + "\" is not a whole number");
      return false;
    }
    return true;
  }
};

// Faults count cases and cards from 1 and the path counts from 0: case 2, point card 3, field 1
// becomes cases[1].points[2].dmg.
std::string json_path(const DeckFault& f) {
  const std::string at = "cases[" + std::to_string(f.case_number - 1) + "]";
  switch (f.card) {
    case DeckCard::option: return "pvopt";
    case DeckCard::title: return at + ".title";
    // A fault in a count concerns the list as a whole, so the path stops at the list and has no
    // index.
    case DeckCard::count: return at + (f.field == 0 ? ".points" : ".years");
    case DeckCard::point:
      return at + ".points[" + std::to_string(f.card_number - 1) + "]" + (f.field == 0 ? ".freq" : ".dmg");
    case DeckCard::level: return at + ".years[" + std::to_string(f.card_number - 1) + "]";
    case DeckCard::economic:
      // A field outside 0 to 2 names the economics object itself.
      return at + ".economics" + (f.field == 0 ? ".g" : f.field == 1 ? ".i" : f.field == 2 ? ".n" : "");
  }
  return at;
}

}  // namespace

// The cases are described by pointers into this study's strings and lists, with their lengths, so
// the study has to stay alive and unchanged while they are in use.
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
  // The scope object lives until the function returns, so the whole parse runs inside it.
  const runtime::ArithmeticScope arithmetic;
  return JsonReader(text).read();
}

Study read_csv_study(std::string_view text) {
  const runtime::ArithmeticScope arithmetic;
  return CsvReader().read(text);
}

Study read_study(std::string_view text, std::string_view name) {
  std::string_view rest = text;
  // Removes a leading UTF-8 byte order mark, which would otherwise hide the brace from the test
  // below.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  const std::size_t first = rest.find_first_not_of(" \t\r\n");
  constexpr std::string_view json_ending = ".json";
  // The length is compared first because the subtraction would wrap around for a name shorter than
  // the ending. Case is ignored, so "A.JSON" counts.
  const bool json_name = name.size() >= json_ending.size() &&
                         recordio::equal_ignoring_case(name.substr(name.size() - json_ending.size()), json_ending);
  // The name alone is enough, so a .json file that does not start with a brace gets the JSON
  // reader's message. With any other name the first non-blank character decides, and a brace means
  // JSON.
  if (json_name || (first != std::string_view::npos && rest[first] == '{')) return read_json_study(rest);
  return read_csv_study(text);
}

// Leads a fault back from its case and card numbers to the line of the study it came from. Case
// number 0 belongs to no case and keeps the option's line.
std::string study_fault_text(const Study& study, const DeckFault& f) {
  int line = study.pvopt_line;
  if (f.case_number != 0) {
    const StudyCase& c = study.cases[f.case_number - 1];
    // Falls back to the line where the case begins when the list has no such entry.
    auto nth = [&](const std::vector<int>& lines, std::size_t k) { return k < lines.size() ? lines[k] : c.line; };
    switch (f.card) {
      case DeckCard::option: break;
      case DeckCard::title: line = c.title_line; break;
      case DeckCard::count:
        // Lines are indexed from 0, so index max_points is the first point beyond the limit, the
        // one that makes the list too long. A list that is not too long has no such entry and
        // gives the case's line.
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
