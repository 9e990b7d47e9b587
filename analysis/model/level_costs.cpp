/*
 * Reads a table of level costs from CSV or JSON, checks it against a deck and works out what each
 * priced level is worth. LevelCosts::read hands the text to one of two readers, which share the
 * field order and the value checks, then sorts the rows and refuses a level priced twice. Matching
 * walks the sorted rows once with a cursor while the deck's cases arrive in rising order, and
 * match_end takes the rows left over. A reading mistake empties the table and shuts out matching
 * messages; otherwise the mistake on the lowest table line stands. case_worth then looks up a
 * case's rows by binary search, which needs the same sort.
 */
#include "analysis/model/level_costs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "analysis/model/run_tables.h"
#include "analysis/decks/table_text.h"
#include "runtime/library_compat.h"

namespace floodeval::analysis {
namespace {

// These values index field_names, the CSV column map and the JSON seen flags, so the order here
// and in field_names must stay the same.
enum Field { case_field, years_field, first_cost_field, annual_om_field, field_count };
constexpr std::array<std::string_view, field_count> field_names{"case", "years", "first_cost", "annual_om"};
constexpr std::string_view header_text = "case,years,first_cost,annual_om";

// to_chars writes no terminating zero, so the string is built from the pointer it returns.
std::string number_text(double v) {
  char text[32];
  const auto r = compat::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

// The checks a row's values get, whichever form the table has; empty
// when the row is good.
std::string row_fault(const CostRow& row) {
  // The return period is not checked here: one that no level has, 0 included, is found when the
  // row is matched to its case.
  if (row.case_number < 1) {
    return "case " + std::to_string(row.case_number) + " is not a case of any deck: cases are counted from 1";
  }
  for (const auto& [value, name] : {std::pair{row.first_cost, field_names[first_cost_field]},
                                    std::pair{row.annual_om, field_names[annual_om_field]}}) {
    // This test comes before the sign test because a NaN compares false with 0 and would pass as a
    // cost.
    if (!std::isfinite(value)) return std::string(name) + " is not a finite number";
    if (value < 0) return std::string(name) + " " + number_text(value) + " is negative: a cost is 0 or more";
  }
  return {};
}

// A cost's text: digits with a point and an exponent, read to the
// nearest double; no "inf", "nan" or hexadecimal.
bool cost_number(const std::string& text, double& v) {
  // The character filter is needed because from_chars itself accepts "inf" and "nan".
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  const char* from = after_plus(text);
  if (from == nullptr) return false;
  const auto r = compat::from_chars(from, text.data() + text.size(), v);
  // The number must use up the whole text: "1.5-2" passes the filter, but reading stops at the
  // second sign and the cell is refused. A value out of a double's range sets ec and is refused
  // too.
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

// Stops at the first mistake. Rows read before it stay in `rows`, and LevelCosts::read drops them
// when it sees the error.
class CsvCosts {
 public:
  std::string error;
  std::vector<CostRow> rows;

  void read(Window& text, std::size_t from) {
    CsvRecords records(text, from);
    CsvRecord record;
    bool any = false;
    while ((any = records.next(record)) && blank(record)) {
    }
    // Tested before `any`, so that a fault in splitting the text is not reported as an empty
    // table.
    if (!records.error.empty()) return fail(0, records.error);
    if (!any) return fail(1, "the costs table is empty: it needs the header " + std::string(header_text));
    if (!header(record)) return;
    while (records.next(record)) {
      if (blank(record)) continue;
      // Only a row that is too long is refused here. A short one leaves its last columns' cells
      // empty, and the loop below names the missing field.
      if (record.cells.size() > columns_) {
        return fail(record.line, "this row has " + std::to_string(record.cells.size()) + " cells, the header " +
                                     std::to_string(columns_));
      }
      CostRow row;
      row.line = record.line;
      std::array<std::string, field_count> cell;
      for (int f = 0; f < field_count; ++f) {
        // header() returned true, so no entry is still -1 and the cast keeps its value.
        const std::size_t at = static_cast<std::size_t>(at_[static_cast<std::size_t>(f)]);
        if (at < record.cells.size()) cell[static_cast<std::size_t>(f)] = trimmed(record.cells[at]);
        if (cell[static_cast<std::size_t>(f)].empty()) {
          return fail(record.line, std::string(field_names[static_cast<std::size_t>(f)]) + " is missing");
        }
      }
      for (const auto& [f, v] : {std::pair{case_field, &row.case_number}, std::pair{years_field, &row.years}}) {
        if (!whole_number(cell[f], *v)) return fail(record.line, std::string(field_names[f]) + " " + not_a_number(cell[f], true));
      }
      for (const auto& [f, v] : {std::pair{first_cost_field, &row.first_cost}, std::pair{annual_om_field, &row.annual_om}}) {
        if (!cost_number(cell[f], *v)) return fail(record.line, std::string(field_names[f]) + " " + not_a_number(cell[f], false));
      }
      if (std::string fault = row_fault(row); !fault.empty()) return fail(record.line, fault);
      rows.push_back(row);
    }
    // The loop ends in the same way at the end of the text and at a record that cannot be read;
    // only the error tells them apart.
    if (!records.error.empty()) fail(0, records.error);
  }

 private:
  std::array<int, field_count> at_{};
  std::size_t columns_ = 0;

  // The message at its line; line 0: the message has its line already.
  void fail(int line, const std::string& message) {
    if (error.empty()) error = one_line(line == 0 ? message : std::to_string(line) + ": " + message);
  }

  // Fills at_ with the column of each field, so that columns may come in any order:
  // "annual_om,case,years,first_cost" gives {1, 2, 3, 0}. An empty header cell, as a trailing
  // comma leaves, counts as an unknown column.
  bool header(const CsvRecord& r) {
    at_.fill(-1);
    columns_ = r.cells.size();
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      std::string name = trimmed(r.cells[k]);
      // Only ASCII capitals are lowered, whatever the locale; the message below still quotes the
      // cell as it was written.
      for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      const auto known = std::find(field_names.begin(), field_names.end(), name);
      if (known == field_names.end()) {
        fail(r.line, "unknown column \"" + trimmed(r.cells[k]) + "\"; the header is " + std::string(header_text));
        return false;
      }
      int& at = at_[static_cast<std::size_t>(known - field_names.begin())];
      if (at >= 0) {
        fail(r.line, "the column \"" + name + "\" is given twice");
        return false;
      }
      at = static_cast<int>(k);
    }
    // Unknown and repeated names are refused above, so a header that passes this loop has exactly
    // the four columns.
    for (int f = 0; f < field_count; ++f) {
      if (at_[static_cast<std::size_t>(f)] < 0) {
        fail(r.line, "the header has no column " + std::string(field_names[static_cast<std::size_t>(f)]) +
                         "; it is " + std::string(header_text));
        return false;
      }
    }
    return true;
  }
};

// The callbacks given to the walker return false to stop it, and that result is passed up through
// row() to read().
class JsonCosts : public JsonWalker {
 public:
  JsonCosts(std::unique_ptr<Window> text, std::size_t from) : JsonWalker(std::move(text), from) {}
  std::vector<CostRow> rows;

  void read() {
    blanks();
    if (!at_char('[')) {
      fail("the costs are a list of objects, [{\"case\": 1, \"years\": 100, \"first_cost\": ..., \"annual_om\": ...}]");
      return;
    }
    if (!array([&](std::size_t) { return row(); })) return;
    blanks();
    if (s_.has(at_)) fail("text after the end of the JSON document");
  }

 private:
  bool row() {
    CostRow r;
    // Kept before the members are walked, since a row may span several lines and its own faults
    // and later matching both refer to its first.
    r.line = line_;
    if (!at_char('{')) return fail("a row is an object, {\"case\": ..., \"years\": ..., \"first_cost\": ..., \"annual_om\": ...}");
    std::array<bool, field_count> seen{};
    if (!object([&](std::string_view key) {
          // Member names are compared as they stand, so "Case" is unknown here although a CSV
          // header may use it.
          const auto known = std::find(field_names.begin(), field_names.end(), key);
          if (known == field_names.end()) {
            return fail("unknown member \"" + std::string(key) + "\"; a row has " + std::string(header_text));
          }
          const auto f = static_cast<std::size_t>(known - field_names.begin());
          if (!once(seen[f], key)) return false;
          switch (f) {
            case case_field: return integer(r.case_number);
            case years_field: return integer(r.years);
            case first_cost_field: return decimal(r.first_cost);
            default: return decimal(r.annual_om);
          }
        })) {
      return false;
    }
    for (std::size_t f = 0; f < field_count; ++f) {
      if (!seen[f]) return fail("the row has no \"" + std::string(field_names[f]) + "\"");
    }
    // The row's own faults stand at the line where it begins.
    if (std::string fault = row_fault(r); !fault.empty()) {
      line_ = r.line;
      path_.clear();
      return fail(fault);
    }
    rows.push_back(r);
    return true;
  }
};

std::string years_list(const std::vector<std::int32_t>& years) {
  if (years.empty()) return "it has no level";
  std::string text = "its levels: ";
  for (std::size_t k = 0; k < years.size(); ++k) text += (k > 0 ? ", " : "") + std::to_string(years[k]);
  return text;
}

}  // namespace

// The name or the first visible character picks the form. A blank text named as JSON gets its
// message here; any other blank text goes to the CSV reader, which has its own.
LevelCosts LevelCosts::read(std::string_view text, std::string_view name) {
  LevelCosts costs;
  auto window = std::make_unique<Window>(text);
  const std::size_t from = after_mark(*window);
  const std::size_t first = text.find_first_not_of(" \t\r\n", from);
  const bool json = named_json(name) || (first != std::string_view::npos && text[first] == '[');
  if (json) {
    JsonCosts reader(std::move(window), from);
    if (first == std::string_view::npos) {
      costs.error_ = "1: the costs table is empty: it needs a list of rows, [{\"case\": ..., \"years\": ..., ...}]";
    } else {
      reader.read();
      costs.error_ = reader.error();
    }
    costs.rows_ = std::move(reader.rows);
  } else {
    CsvCosts reader;
    reader.read(*window, from);
    costs.error_ = std::move(reader.error);
    costs.rows_ = std::move(reader.rows);
  }
  // Sorting puts rows for the same case and return period side by side, so comparing neighbours
  // finds them. match(), match_end() and of_case() all depend on this order.
  if (costs.error_.empty()) {
    // A level priced twice: the second row is the mistake.
    std::stable_sort(costs.rows_.begin(), costs.rows_.end(), [](const CostRow& a, const CostRow& b) {
      return a.case_number != b.case_number ? a.case_number < b.case_number : a.years < b.years;
    });
    int duplicate_line = 0;
    std::string message;
    for (std::size_t k = 1; k < costs.rows_.size(); ++k) {
      const CostRow& a = costs.rows_[k - 1];
      const CostRow& b = costs.rows_[k];
      if (a.case_number != b.case_number || a.years != b.years) continue;
      const int later = std::max(a.line, b.line);
      if (duplicate_line == 0 || later < duplicate_line) {
        duplicate_line = later;
        message = "a second row for case " + std::to_string(a.case_number) + " and " + std::to_string(a.years) +
                  " years (line " + std::to_string(std::min(a.line, b.line)) + " gives it)";
      }
    }
    if (duplicate_line != 0) costs.fail(duplicate_line, message);
  }
  if (!costs.error_.empty()) {
    costs.rows_.clear();
    costs.error_line_ = -1;  // a reading mistake stands before any of matching
  }
  return costs;
}

// Rows are matched by case, not by line, so a later call may bring an earlier line: 7 and then 3
// leaves 3. On equal lines the first message stays.
void LevelCosts::fail(int line, const std::string& message) {
  if (error_line_ < 0) return;
  if (error_.empty() || line < error_line_) {
    error_ = std::to_string(line) + ": " + message;
    error_line_ = line;
  }
}

// The check's findings are dropped here; only its cases are used. `cases` stays 0 if none is read,
// and match_end then reports every row.
void LevelCosts::match_deck(recordio::DeckReader& deck) {
  int cases = 0;
  check_deck(deck, [](const Finding&) {}, [&](const CaseRead& c) {
    match(c);
    cases = c.number;
  });
  match_end(cases);
}

void LevelCosts::match_deck(std::string_view deck) {
  // The deck's bytes as its file gives them, block by block.
  struct DeckBytes final : recordio::DeckReader {
    std::string_view bytes;
    platform::ReadResult read(char* buffer, std::size_t size) override {
      platform::ReadResult r;
      // copy takes at most `size` bytes. The read that takes the last byte also reports the end,
      // as does the first read of an empty deck.
      r.count = bytes.copy(buffer, size);
      bytes.remove_prefix(r.count);
      r.end_of_file = bytes.empty();
      return r;
    }
  };
  DeckBytes reader;
  reader.bytes = deck;
  match_deck(reader);
}

// Cases must come in rising order with none left out, because a row with a lower number is passed
// over without a message. matched_ is not set back, so one table is matched to one deck.
void LevelCosts::match(const CaseRead& c) {
  while (matched_ < rows_.size() && rows_[matched_].case_number <= c.number) {
    const CostRow& row = rows_[matched_++];
    if (row.case_number != c.number) continue;
    // From the widest cause to the narrowest, so a row gets one message and the level is looked
    // for only when the case has its economic card.
    if (!c.economic_section) {
      fail(row.line, "case " + std::to_string(c.number) +
                         " has no economic section (PVOPT is 0 on the deck's option card), so no capital recovery "
                         "factor to spread its first cost over");
    } else if (!c.economic_card) {
      fail(row.line, "case " + std::to_string(c.number) + " has no economic card in the deck");
    } else if (std::find(c.years.begin(), c.years.end(), row.years) == c.years.end()) {
      fail(row.line, "case " + std::to_string(c.number) + " has no level of " + std::to_string(row.years) +
                         " years (" + years_list(c.years) + ")");
    }
  }
}

// The rows still ahead of the cursor have case numbers above the last case matched.
void LevelCosts::match_end(int cases) {
  for (; matched_ < rows_.size(); ++matched_) {
    const CostRow& row = rows_[matched_];
    fail(row.line, "case " + std::to_string(row.case_number) + " is not in the deck (it has " +
                       std::to_string(cases) + (cases == 1 ? " case)" : " cases)"));
  }
}

// The probe holds only a case number and the comparison looks at nothing else, so all the case's
// rows are equal to it. A case without rows gets an empty span.
std::span<const CostRow> LevelCosts::of_case(std::int32_t number) const {
  const auto [from, to] = std::equal_range(rows_.begin(), rows_.end(), CostRow{number},
                                           [](const CostRow& a, const CostRow& b) { return a.case_number < b.case_number; });
  return {rows_.data() + (from - rows_.begin()), static_cast<std::size_t>(to - from)};
}

double to_16_digits(double v) {
  if (!std::isfinite(v)) return no_worth;
  char text[32];
  // Precision 15 counts the digits after the point, which with the one before it makes 16.
  // 0.30000000000000004 becomes 3.000000000000000e-01 and reads back as 0.3.
  const auto r = compat::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 15);
  double back = 0;
  compat::from_chars(text, r.ptr, back);
  return back;
}

CaseWorth case_worth(const CaseView& c, const LevelCosts& costs) {
  CaseWorth worth;
  const std::span<const CostRow> rows = costs.of_case(c.number());
  const double crf = c.CRF();
  // Starting from 0 with a strict comparison leaves `best` empty unless a benefit is positive, and
  // keeps the first of equal levels. A NaN never wins.
  double greatest = 0;
  for (int k = 1; k <= c.levels() && k <= max_levels; ++k) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const CostRow& r) { return r.years == c.YEARS(k); });
    if (row == rows.end()) continue;
    LevelWorth& w = worth.levels[static_cast<std::size_t>(k - 1)];
    w.costed = true;
    const double redtv = c.REDTV(k);
    // With a first cost of 10, a CRF of 0.05 and 0.2 a year, this is 0.7; a REDTV of 1.4 then
    // gives a net benefit of 0.7 and a ratio of 2. The unrounded cost goes into both, so each
    // result is rounded once.
    const double annual_cost = row->first_cost * crf + row->annual_om;
    w.annual_cost = to_16_digits(annual_cost);
    w.net_benefit = to_16_digits(redtv - annual_cost);
    // An annual cost of 0 makes this infinite or NaN, and to_16_digits turns both into NaN.
    w.bcr = to_16_digits(redtv / annual_cost);
    if (w.net_benefit > greatest) {
      greatest = w.net_benefit;
      worth.best = c.YEARS(k);
    }
  }
  return worth;
}

}  // namespace floodeval::analysis
