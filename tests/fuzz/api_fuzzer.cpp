// Fuzzes the C interface's entry points on any bytes. The input's first
// byte says what to call and how:
//   bits 0-1  0: floodeval_run_deck, 1: floodeval_check_deck,
//             2: floodeval_write_deck, 3: all three on the same bytes
//   bits 2-5  the exports a run asks for: JSON, CSV, HTML, titles
//   bit 6     names follow, each ended by a NUL byte: the deck's (or the
//             study's), then the report's; else the names are NULL
//   bit 7     a run given no options at all
// and the rest is the deck or the study. Every handle must hold what the
// interface promises for its status; a run's JSON is a study that is
// written back as a deck giving the same report when the run ended
// normally, and refused with the run's status when it did not (when the
// run asks for the JSON and the titles).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "floodeval.h"

namespace {

constexpr unsigned all_outputs = 511;  // FLOODEVAL_REPORT to FLOODEVAL_DECK
constexpr unsigned export_bits[] = {FLOODEVAL_JSON, FLOODEVAL_CSV, FLOODEVAL_HTML, FLOODEVAL_TITLES};

// A promise broken: its line, then the fuzzer's finding.
void require(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "api_fuzzer.cpp:%d: a promise of the interface is broken\n", line);
  __builtin_trap();
}

struct Handle {
  floodeval_run* run;
  explicit Handle(floodeval_run* r) : run(r) { require(run != nullptr); }
  Handle(Handle&& other) noexcept : run(std::exchange(other.run, nullptr)) {}
  Handle& operator=(Handle&&) = delete;
  ~Handle() { floodeval_free(run); }

  int status() const { return floodeval_status(run); }
  bool made(unsigned which) const { return floodeval_output(run, which, nullptr) != nullptr; }
  std::string_view output(unsigned which) const {
    std::size_t size = 1;
    const char* bytes = floodeval_output(run, which, &size);
    if (bytes == nullptr) {
      require(size == 0);
      return {};
    }
    require(bytes[size] == '\0');
    return {bytes, size};
  }

  // Exactly the outputs in `made` are there, and what is not one output
  // is none.
  void outputs_are(unsigned made_outputs) const {
    for (unsigned which = 1; which <= all_outputs; which <<= 1) require(made(which) == ((made_outputs & which) != 0));
    for (unsigned which : {0u, 3u, 512u, ~0u}) {
      std::size_t size = 1;
      require(floodeval_output(run, which, &size) == nullptr && size == 0);
    }
  }
};

// The table's rows; its columns well formed, each of a known type.
std::size_t table_rows(const Handle& h, int table) {
  const floodeval_column* columns = nullptr;
  std::size_t count = 0;
  const std::size_t rows = floodeval_table(h.run, table, &columns, &count);
  for (std::size_t k = 0; k < count; ++k) {
    require(columns[k].name != nullptr && columns[k].type >= FLOODEVAL_INT32 && columns[k].type <= FLOODEVAL_TEXT);
    require(rows == 0 || columns[k].values != nullptr);
  }
  return rows;
}

// A title is one record of the deck, so it holds no line feed.
std::size_t lines_in(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

struct Names {
  const char* deck = nullptr;
  const char* report = nullptr;
};

std::string_view deck_name(const Names& names, std::string_view otherwise) {
  return names.deck != nullptr ? std::string_view(names.deck) : otherwise;
}

// `text` past a number and the separator after it; false when they are not there.
bool past_number(std::string_view& text, std::string_view separator) {
  const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
  if (digits == 0 || text.substr(digits, separator.size()) != separator) return false;
  text.remove_prefix(digits + separator.size());
  return true;
}

// What follows "NAME:LINE: ", or nothing.
std::string_view after_line(std::string_view text, std::string_view name) {
  if (!text.starts_with(name) || text.substr(name.size(), 1) != ":") return {};
  text.remove_prefix(name.size() + 1);
  return past_number(text, ": ") ? text : std::string_view();
}

// A study refused: one line, "NAME:LINE: ...".
std::string_view refusal(const Handle& written, std::string_view name) {
  require(written.status() == 2 && !written.made(FLOODEVAL_DECK));
  const std::string_view err = written.output(FLOODEVAL_STDERR);
  const std::string_view reason = after_line(err, name);
  require(!reason.empty() && reason.find('\n') == reason.size() - 1);
  return reason;
}

Handle write(std::string_view study, const char* name) {
  Handle written(floodeval_write_deck(study.data(), study.size(), name));
  const unsigned made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR | (written.status() == 0 ? FLOODEVAL_DECK : 0u);
  written.outputs_are(made);
  require(written.output(FLOODEVAL_STDOUT).empty());
  if (written.status() == 0) {
    require(written.output(FLOODEVAL_STDERR).empty() && written.output(FLOODEVAL_DECK).ends_with("END\n"));
  } else {
    refusal(written, name != nullptr ? std::string_view(name) : "study");
  }
  return written;
}

void check(std::string_view deck, const Names& names) {
  const Handle checked(floodeval_check_deck(deck.data(), deck.size(), names.deck));
  checked.outputs_are(FLOODEVAL_STDOUT | FLOODEVAL_STDERR);
  require(checked.output(FLOODEVAL_STDERR).empty());
  // One line per finding; the status is 1 exactly when one is more than a note.
  const std::string_view name = deck_name(names, "deck.dat");
  std::string_view rest = checked.output(FLOODEVAL_STDOUT);
  bool found = false;
  std::size_t lines = 0;
  while (!rest.empty()) {
    ++lines;
    // "NAME:LINE:COLUMN: SEVERITY: message"
    std::string_view line = rest;
    require(line.starts_with(name) && line.substr(name.size(), 1) == ":");
    line.remove_prefix(name.size() + 1);
    require(past_number(line, ":") && past_number(line, ": "));
    if (line.starts_with("error: ") || line.starts_with("warning: ")) {
      found = true;
    } else {
      require(line.starts_with("note: "));
    }
    const std::size_t end = line.find('\n');
    require(end != std::string_view::npos);
    rest = line.substr(end + 1);
  }
  require(checked.status() == (found ? 1 : 0));
  require(table_rows(checked, FLOODEVAL_FINDINGS) == lines);
}

Handle run(std::string_view deck, const Names& names, unsigned asked, bool no_options) {
  const floodeval_options options{sizeof(floodeval_options), names.deck, names.report, asked};
  Handle result(floodeval_run_deck(deck.data(), deck.size(), no_options ? nullptr : &options));
  const int status = result.status();
  require(status == 0 || status == 1 || status == 129 || status == 131 || status == 132);
  const unsigned always = FLOODEVAL_STDOUT | FLOODEVAL_STDERR | FLOODEVAL_ENDING;
  result.outputs_are(always | (no_options ? 0u : asked) | (result.made(FLOODEVAL_REPORT) ? FLOODEVAL_REPORT : 0u));
  if (status == 0) {
    require(result.output(FLOODEVAL_ENDING) == "Stop - Program terminated." && result.output(FLOODEVAL_STDERR).empty());
  } else {
    require(!result.output(FLOODEVAL_STDERR).empty());
  }
  // A row of the cases' table for each case begun, as the titles list them.
  if (!no_options && (asked & FLOODEVAL_TABLES) != 0 && (asked & FLOODEVAL_TITLES) != 0) {
    require(table_rows(result, FLOODEVAL_CASES) == lines_in(result.output(FLOODEVAL_TITLES)));
    for (int table = FLOODEVAL_POINTS; table <= FLOODEVAL_YEARS; ++table) table_rows(result, table);
  }
  return result;
}

// The run's JSON as a study: refused with the run's status when the run
// did not end normally; else read, and, unless a value has no text its
// field can hold, written as a deck that runs to the same report.
void round_trip(const Handle& original, const Names& names) {
  const std::string_view json = original.output(FLOODEVAL_JSON);
  constexpr std::string_view end = "\"end\": {\"status\": ";
  const std::size_t at = json.rfind(end);
  require(at != std::string_view::npos);
  const std::string status = std::to_string(original.status());
  require(json.substr(at + end.size(), status.size() + 1) == status + ",");
  const Handle written = write(json, "run.json");
  if (original.status() != 0) {
    require(refusal(written, "run.json").starts_with("end: the run ended with status " + status));
    return;
  }
  if (written.status() != 0) {
    // A writer's fault, naming its case or the option card: the reader takes every JSON a run writes.
    std::string_view fault = refusal(written, "run.json");
    fault.remove_prefix(std::min(fault.size(), fault.find(": ") + 2));
    require(fault.starts_with("case ") || fault.starts_with("the option card"));
    return;
  }
  const Handle again = run(written.output(FLOODEVAL_DECK), names, FLOODEVAL_TITLES, false);
  require(again.status() == 0);
  // A title that is not UTF-8 comes back changed, as the JSON gives it.
  if (again.output(FLOODEVAL_TITLES) != original.output(FLOODEVAL_TITLES)) return;
  require(again.made(FLOODEVAL_REPORT) == original.made(FLOODEVAL_REPORT));
  require(again.output(FLOODEVAL_REPORT) == original.output(FLOODEVAL_REPORT));
}

// The next name, ended by a NUL byte; none when there is no NUL left.
bool take_name(std::string_view& rest, std::string& name) {
  const std::size_t end = rest.find('\0');
  if (end == std::string_view::npos) return false;
  name.assign(rest.substr(0, end));
  rest.remove_prefix(end + 1);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned how = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  Names names;
  std::string deck_label;
  std::string report_label;
  if ((how & 0x40) != 0) {
    if (!take_name(rest, deck_label) || !take_name(rest, report_label)) return 0;
    names = {deck_label.c_str(), report_label.c_str()};
  }
  unsigned asked = 0;
  for (unsigned k = 0; k < 4; ++k) {
    if ((how & (4u << k)) != 0) asked |= export_bits[k];
  }
  // The tables beside the titles, which count the cases they hold.
  if ((asked & FLOODEVAL_TITLES) != 0) asked |= FLOODEVAL_TABLES;
  const bool no_options = (how & 0x80) != 0;
  const unsigned entry = how & 3;
  if (entry == 0 || entry == 3) {
    const Handle result = run(rest, names, asked, no_options);
    if (!no_options && (asked & FLOODEVAL_JSON) != 0 && (asked & FLOODEVAL_TITLES) != 0) round_trip(result, names);
  }
  if (entry == 1 || entry == 3) check(rest, names);
  if (entry == 2 || entry == 3) write(rest, names.deck);
  return 0;
}
