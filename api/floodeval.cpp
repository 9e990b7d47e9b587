// The C interface over the run: a handle holds a run's result, its
// outputs and its tables; no exception and no ending leaves it.
#include "floodeval.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/deck_check.h"
#include "analysis/deck_writer.h"
#include "analysis/level_costs.h"
#include "analysis/run.h"
#include "analysis/run_tables.h"
#include "analysis/study_reader.h"
#include "floodeval/version.h"
#include "runtime/termination.h"

namespace {

namespace analysis = floodeval::analysis;
namespace exit_status = floodeval::runtime::exit_status;

constexpr int output_count = 9;  // FLOODEVAL_REPORT to FLOODEVAL_DECK
constexpr int table_count = FLOODEVAL_FINDINGS;

// The statuses and the tables are the core's own.
static_assert(FLOODEVAL_SUCCESS == exit_status::success && FLOODEVAL_ERROR == exit_status::error &&
              FLOODEVAL_USAGE == exit_status::usage && FLOODEVAL_MATH_ERROR == exit_status::math_error_base &&
              FLOODEVAL_STARTUP_FAILURE == exit_status::startup_failure);
static_assert(FLOODEVAL_CASES == static_cast<int>(analysis::TableKind::cases) &&
              FLOODEVAL_YEARS == static_cast<int>(analysis::TableKind::years) &&
              FLOODEVAL_FINDINGS == static_cast<int>(analysis::TableKind::findings));
static_assert(FLOODEVAL_INT32 == static_cast<int>(analysis::ColumnType::int32) &&
              FLOODEVAL_FLOAT32 == static_cast<int>(analysis::ColumnType::float32) &&
              FLOODEVAL_TEXT == static_cast<int>(analysis::ColumnType::text));
static_assert(sizeof(float) == 4 && sizeof(std::int32_t) == 4);

}  // namespace

struct floodeval_run {
  int status = 0;
  unsigned made = 0;
  std::string outputs[output_count];  // by the bit of each output, lowest first
  std::string message;
  // The tables made, and their columns as C sees them, by table from 1.
  std::unique_ptr<analysis::RunTables> tables;
  std::vector<floodeval_column> columns[table_count + 1];
  bool table_made[table_count + 1] = {};

  // The columns of the tables made, laid out once the tables are complete.
  void describe(std::initializer_list<analysis::TableKind> made_tables) {
    for (analysis::TableKind kind : made_tables) {
      const auto t = static_cast<std::size_t>(kind);
      table_made[t] = true;
      for (const analysis::ColumnView& c : tables->columns(kind)) {
        columns[t].push_back({c.name, static_cast<int>(c.type), c.values});
      }
    }
  }
};

namespace {

// The outputs an export of the run makes.
struct ExportOutput {
  unsigned bit;
  analysis::ExportKind kind;
};
constexpr ExportOutput export_outputs[] = {{FLOODEVAL_JSON, analysis::ExportKind::json},
                                           {FLOODEVAL_CSV, analysis::ExportKind::csv},
                                           {FLOODEVAL_HTML, analysis::ExportKind::html},
                                           {FLOODEVAL_TITLES, analysis::ExportKind::titles}};
constexpr unsigned exports = [] {
  unsigned bits = 0;
  for (const ExportOutput& e : export_outputs) bits |= e.bit;
  return bits;
}();

int slot(unsigned which) {
  for (int i = 0; i < output_count; ++i) {
    if (which == (1u << i)) return i;
  }
  return -1;
}

class TextSink final : public analysis::ExportSink {
 public:
  explicit TextSink(std::string& text) : text_(text) {}
  void put(std::string_view text) override { text_ += text; }

 private:
  std::string& text_;
};

// The options as this library knows them, read from a caller's struct of
// `size` bytes: each field only when it lies wholly within the caller's
// struct; the caller's bytes beyond this library's struct must be zero.
struct Options {
  const char* deck_name = nullptr;
  const char* report_name = nullptr;
  unsigned outputs = 0;
  std::string refused;  // why the options cannot be taken
};

template <class Field>
void take(const floodeval_options* given, std::size_t offset, Field& field) {
  if (offset + sizeof field <= given->size) {
    std::memcpy(&field, reinterpret_cast<const char*>(given) + offset, sizeof field);
  }
}

Options read_options(const floodeval_options* given) {
  Options o;
  if (given == nullptr) return o;
  if (given->size < sizeof given->size) {
    o.refused = "floodeval_options: size " + std::to_string(given->size) +
                " is too small: set it to sizeof(floodeval_options)";
    return o;
  }
  take(given, offsetof(floodeval_options, deck_name), o.deck_name);
  take(given, offsetof(floodeval_options, report_name), o.report_name);
  take(given, offsetof(floodeval_options, outputs), o.outputs);
  const auto* bytes = reinterpret_cast<const unsigned char*>(given);
  for (std::size_t at = sizeof(floodeval_options); at < given->size; ++at) {
    if (bytes[at] != 0) {
      o.refused = "floodeval_options: size " + std::to_string(given->size) + " holds fields this library (" +
                  std::to_string(FLOODEVAL_VERSION_MAJOR) + "." + std::to_string(FLOODEVAL_VERSION_MINOR) +
                  ") does not know, not left at their defaults";
      break;
    }
  }
  return o;
}

// The ending's lines joined, as the run gives them.
std::string joined(std::string_view text) {
  std::string out;
  floodeval::runtime::append_ending_text(out, text);
  return out;
}

// The run of floodeval_run_deck, its levels priced by `costs` when not null.
floodeval_run* run_priced(const void* deck, size_t size, const floodeval_options* options,
                          const analysis::LevelCosts* costs);

}  // namespace

extern "C" {

const char* floodeval_version(void) { return floodeval::version.data(); }

int floodeval_version_number(void) { return FLOODEVAL_VERSION_NUMBER; }

floodeval_run* floodeval_run_deck(const void* deck, size_t size, const floodeval_options* options) {
  return run_priced(deck, size, options, nullptr);
}

floodeval_run* floodeval_run_priced(const void* deck, size_t size, const floodeval_options* options, const void* costs,
                                    size_t costs_size, const char* costs_name) {
  try {
    const std::string name = costs_name != nullptr ? costs_name : "costs.csv";
    const std::string_view text(static_cast<const char*>(costs), costs == nullptr ? 0 : costs_size);
    analysis::LevelCosts table = analysis::LevelCosts::read(text, name);
    if (table.ok()) table.match_deck(std::string_view(static_cast<const char*>(deck), deck == nullptr ? 0 : size));
    if (!table.ok()) {
      auto run = std::make_unique<floodeval_run>();
      run->status = FLOODEVAL_USAGE;
      run->message = name + ":" + table.error();
      run->outputs[slot(FLOODEVAL_STDERR)] = run->message + "\n";
      run->made = FLOODEVAL_STDERR;
      return run.release();
    }
    return run_priced(deck, size, options, &table);
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"

namespace {

floodeval_run* run_priced(const void* deck, size_t size, const floodeval_options* options,
                          const analysis::LevelCosts* costs) {
  try {
    auto run = std::make_unique<floodeval_run>();
    const Options o = read_options(options);
    if (!o.refused.empty()) {
      run->status = FLOODEVAL_USAGE;
      run->message = o.refused;
      return run.release();
    }
    analysis::RunRequest request;
    request.costs = costs;
    request.deck_bytes = std::string_view(static_cast<const char*>(deck), deck == nullptr ? 0 : size);
    request.report_in_memory = true;
    if (o.deck_name != nullptr) request.deck_label = o.deck_name;
    if (o.report_name != nullptr) request.report_label = o.report_name;
    std::vector<TextSink> sinks;
    sinks.reserve(std::size(export_outputs));  // the exports keep pointers to them
    for (const ExportOutput& e : export_outputs) {
      if ((o.outputs & e.bit) == 0) continue;
      sinks.emplace_back(run->outputs[slot(e.bit)]);
      request.exports.push_back({e.kind, &sinks.back()});
    }
    if ((o.outputs & FLOODEVAL_TABLES) != 0) {
      run->tables = std::make_unique<analysis::RunTables>();
      request.tables = run->tables.get();
    }
    analysis::RunResult result = analysis::run_deck(request);
    run->status = result.internal_error ? FLOODEVAL_INTERNAL_ERROR : result.status;
    run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR | FLOODEVAL_ENDING | (o.outputs & exports);
    if (result.report_made) {
      run->made |= FLOODEVAL_REPORT;
      run->outputs[slot(FLOODEVAL_REPORT)] = std::move(result.report);
    }
    run->message = result.internal_error ? joined(result.standard_error) : result.ending_text;
    run->outputs[slot(FLOODEVAL_STDOUT)] = std::move(result.standard_output);
    run->outputs[slot(FLOODEVAL_STDERR)] = std::move(result.standard_error);
    run->outputs[slot(FLOODEVAL_ENDING)] = std::move(result.ending_text);
    if (run->tables) {
      using analysis::TableKind;
      run->describe({TableKind::cases, TableKind::points, TableKind::levels, TableKind::residuals,
                     TableKind::economics, TableKind::years});
    }
    return run.release();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

floodeval_run* floodeval_check_deck(const void* deck, size_t size, const char* deck_name) {
  try {
    auto run = std::make_unique<floodeval_run>();
    const std::string_view bytes(static_cast<const char*>(deck), deck == nullptr ? 0 : size);
    const std::string_view name = deck_name != nullptr ? deck_name : "deck.dat";
    std::string& out = run->outputs[slot(FLOODEVAL_STDOUT)];
    run->tables = std::make_unique<analysis::RunTables>();
    bool found = false;
    try {
      for (const analysis::Finding& f : analysis::check_deck(bytes)) {
        run->tables->add_finding(f);
        out += analysis::finding_line(name, f);
        found = found || analysis::affects_status(f);
      }
    } catch (const floodeval::runtime::Ending& ending) {
      run->status = FLOODEVAL_INTERNAL_ERROR;
      run->message = std::string("internal error: ") + (ending.what != nullptr ? ending.what : "the check failed");
    }
    if (run->status == 0) run->status = found ? FLOODEVAL_ERROR : FLOODEVAL_SUCCESS;
    run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR;
    run->describe({analysis::TableKind::findings});
    return run.release();
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_write_deck(const void* study, size_t size, const char* study_name) {
  try {
    auto run = std::make_unique<floodeval_run>();
    const std::string_view text(static_cast<const char*>(study), study == nullptr ? 0 : size);
    const std::string name = study_name != nullptr ? study_name : "study";
    run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR;
    const analysis::Study read = analysis::read_study(text, name);
    std::string error;
    if (!read.error.empty()) {
      error = name + ":" + read.error;
    } else {
      analysis::WrittenDeck written = analysis::write_deck(read.pvopt, read.deck_cases());
      if (written.fault) {
        error = name + ":" + analysis::study_fault_text(read, *written.fault);
      } else {
        run->outputs[slot(FLOODEVAL_DECK)] = std::move(written.bytes);
        run->made |= FLOODEVAL_DECK;
      }
    }
    if (!error.empty()) {
      run->status = FLOODEVAL_USAGE;
      run->outputs[slot(FLOODEVAL_STDERR)] = error + "\n";
      run->message = std::move(error);
    }
    return run.release();
  } catch (...) {
    return nullptr;
  }
}

int floodeval_status(const floodeval_run* run) { return run != nullptr ? run->status : FLOODEVAL_INTERNAL_ERROR; }

const char* floodeval_message(const floodeval_run* run) { return run != nullptr ? run->message.c_str() : ""; }

const char* floodeval_output(const floodeval_run* run, unsigned which, size_t* size) {
  const int i = slot(which);
  if (run == nullptr || i < 0 || (run->made & which) == 0) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  const std::string& text = run->outputs[i];
  if (size != nullptr) *size = text.size();
  return text.c_str();
}

size_t floodeval_table(const floodeval_run* run, int table, const floodeval_column** columns, size_t* count) {
  const bool made = run != nullptr && table >= 1 && table <= table_count && run->table_made[table];
  const std::vector<floodeval_column>* described = made ? &run->columns[table] : nullptr;
  if (columns != nullptr) *columns = described != nullptr ? described->data() : nullptr;
  if (count != nullptr) *count = described != nullptr ? described->size() : 0;
  return made ? run->tables->rows(static_cast<analysis::TableKind>(table)) : 0;
}

void floodeval_free(floodeval_run* run) { delete run; }

}  // extern "C"
