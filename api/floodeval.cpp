// The C interface over the run: a handle holds a run's result, its
// outputs and its tables; no exception and no ending leaves it.
#include "floodeval.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/batch/batch_row.h"
#include "analysis/compare/report_compare.h"
#include "analysis/model/card_layouts.h"
#include "analysis/model/level_costs.h"
#include "analysis/check/deck_check.h"
#include "analysis/decks/deck_writer.h"
#include "analysis/model/run.h"
#include "analysis/model/run_tables.h"
#include "analysis/decks/study_reader.h"
#include "analysis/exports/csv_export.h"
#include "analysis/exports/workbook_export.h"
#include "floodeval/version.h"
#include "platform/machine.h"
#include "runtime/library_compat.h"
#include "runtime/termination.h"

namespace {

namespace analysis = floodeval::analysis;
namespace exit_status = floodeval::runtime::exit_status;

// Every output is one bit, 1u << 0 to 1u << 8, and its place in floodeval_run::outputs is the
// number of that bit. An output on a tenth bit needs this count raised first, or slot() gives -1
// for it.
constexpr int output_count = 9;  // FLOODEVAL_REPORT to FLOODEVAL_DECK
// Tables are numbered from 1, so the arrays by table have table_count + 1 places and leave place 0
// unused. This holds while FLOODEVAL_DIFFERENCES is the highest table number.
constexpr int table_count = FLOODEVAL_DIFFERENCES;

// The statuses and the tables are the core's own.
static_assert(FLOODEVAL_SUCCESS == exit_status::success && FLOODEVAL_ERROR == exit_status::error &&
              FLOODEVAL_USAGE == exit_status::usage && FLOODEVAL_MATH_ERROR == exit_status::math_error_base &&
              FLOODEVAL_STARTUP_FAILURE == exit_status::startup_failure);
// describe() and floodeval_table() cast between the C number and TableKind with no mapping in
// between, so a number that drifted would hand a caller another table's rows.
static_assert(FLOODEVAL_CASES == static_cast<int>(analysis::TableKind::cases) &&
              FLOODEVAL_YEARS == static_cast<int>(analysis::TableKind::years) &&
              FLOODEVAL_FINDINGS == static_cast<int>(analysis::TableKind::findings) &&
              FLOODEVAL_RUNS == static_cast<int>(analysis::TableKind::runs) &&
              FLOODEVAL_DIFFERENCES == static_cast<int>(analysis::TableKind::differences));
// describe() passes a column's type on as a bare number. A mismatch here would make a caller read
// the values at the wrong width or as the wrong kind.
static_assert(FLOODEVAL_INT32 == static_cast<int>(analysis::ColumnType::int32) &&
              FLOODEVAL_FLOAT32 == static_cast<int>(analysis::ColumnType::float32) &&
              FLOODEVAL_TEXT == static_cast<int>(analysis::ColumnType::text) &&
              FLOODEVAL_INT64 == static_cast<int>(analysis::ColumnType::int64) &&
              FLOODEVAL_FLOAT64 == static_cast<int>(analysis::ColumnType::float64));
// The columns hand C the values as they lie in memory, under names that promise 32 or 64 bits, so
// the widths are pinned when the library is built.
static_assert(sizeof(float) == 4 && sizeof(double) == 8 && sizeof(std::int32_t) == 4);

}  // namespace

// One handle serves runs, checks, comparisons, batches and written files alike; what a call does
// not produce stays at its default. The texts and columns given out by floodeval_output,
// floodeval_message and floodeval_table point into it, so they last until floodeval_free and
// nothing may change them once the handle is released.
struct floodeval_run {
  int status = 0;
  // The bits of the outputs this handle has. A bit set with an empty text gives a caller "" and
  // size 0; a bit not set gives NULL, so "made but empty" and "not made" stay apart.
  unsigned made = 0;
  std::string outputs[output_count];  // by the bit of each output, lowest first
  std::string message;
  // The tables made, and their columns as C sees them, by table from 1.
  std::unique_ptr<analysis::RunTables> tables;
  // floodeval_table gives out the data pointers of these vectors, so describe() must not run on a
  // handle a caller already holds.
  std::vector<floodeval_column> columns[table_count + 1];
  // A run of a deck, what its workbook is made from beside its tables:
  // the deck's name and the costs it was priced with.
  bool of_a_deck = false;
  std::string deck_label;
  int row_status = 0;        // its status and its ending on one line, as a batch's row gives them
  std::string row_message;
  // The run request and the workbook header take the costs as a plain pointer; this share keeps
  // them alive for a workbook written long after the run. Null for a run without costs.
  std::shared_ptr<const analysis::LevelCosts> costs;
  // Tells a table that was made and has no rows from one that was never made: the row count is 0
  // for both, but only the first has columns.
  bool table_made[table_count + 1] = {};

  // The columns of the tables made, laid out once the tables are complete.
  void describe(std::initializer_list<analysis::TableKind> made_tables) {
    for (analysis::TableKind kind : made_tables) {
      const auto t = static_cast<std::size_t>(kind);
      table_made[t] = true;
      // A batch describes its table twice, once empty and once filled. Without the clear, the
      // second call would list each column a second time.
      columns[t].clear();
      for (const analysis::ColumnView& c : tables->columns(kind)) {
        // The values are taken as they stand at this call, so rows added later need another
        // describe().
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
// This list drives both the `exports` mask and the sinks set up in run_in_memory, so an export
// added here is run and reported without another edit in either place.
constexpr ExportOutput export_outputs[] = {{FLOODEVAL_JSON, analysis::ExportKind::json},
                                           {FLOODEVAL_CSV, analysis::ExportKind::csv},
                                           {FLOODEVAL_HTML, analysis::ExportKind::html},
                                           {FLOODEVAL_TITLES, analysis::ExportKind::titles}};
// Keeps the bits that are exports out of whatever a caller asked for: with FLOODEVAL_CSV |
// FLOODEVAL_TABLES requested, the mask leaves FLOODEVAL_CSV, since tables are reached through
// floodeval_table and not as a text.
constexpr unsigned exports = [] {
  unsigned bits = 0;
  for (const ExportOutput& e : export_outputs) bits |= e.bit;
  return bits;
}();

// The place of an output in floodeval_run::outputs. `which` must be exactly one known bit: 1u << 4
// gives 4, while 0, or two bits together such as 3, match no power of two and give -1.
int slot(unsigned which) {
  for (int i = 0; i < output_count; ++i) {
    if (which == (1u << i)) return i;
  }
  // Callers that pass a named output may index with the result at once; floodeval_output, which
  // takes the number from outside, has to test for -1 first.
  return -1;
}

// What a deck written gives: the deck's bytes, or (when `error` is not
// empty) the reason there is none.
void give_deck(floodeval_run& run, std::string deck, std::string error) {
  // Both streams count as made even when empty, so a caller can read them without asking first.
  // FLOODEVAL_DECK is added only on success, so a failed write gives NULL for the deck and not an
  // empty one.
  run.made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR;
  if (error.empty()) {
    run.outputs[slot(FLOODEVAL_DECK)] = std::move(deck);
    run.made |= FLOODEVAL_DECK;
    return;
  }
  run.status = FLOODEVAL_USAGE;
  // The stream's copy ends its line and the message does not. It is built first because the next
  // line moves `error` away.
  run.outputs[slot(FLOODEVAL_STDERR)] = error + "\n";
  run.message = std::move(error);
}

// Appends an export's pieces straight to a string owned elsewhere, so that string must stay in
// place while the export runs. The handle is on the heap, so passing its unique_ptr around does
// not move its outputs.
class TextSink final : public analysis::ExportSink {
 public:
  explicit TextSink(std::string& text) : text_(text) {}
  void put(std::string_view text) override { text_ += text; }

 private:
  std::string& text_;
};

// Why a caller's struct of `size` bytes (its first field), of which this
// library knows `known`, cannot be taken: too small for its size, or bytes
// beyond the fields this library knows that are not zero. Empty when it
// can be taken.
std::string refused_size(const char* type, const void* given, std::size_t size, std::size_t known) {
  // A size below that of the size field itself, such as the 0 of a struct merely zeroed, says
  // nothing usable. A size between that and `known` is taken: it is a caller built with fewer
  // fields, and FieldsOf leaves the others at their defaults.
  if (size < sizeof size) {
    return std::string(type) + ": size " + std::to_string(size) + " is too small: set it to sizeof(" + type + ")";
  }
  const auto* bytes = static_cast<const unsigned char*>(given);
  // Looks at the bytes past the known fields alone. With known = 32 and size = 40, bytes 32 to 39
  // are read: all zero means the newer fields are unused and may be ignored. With size <= known
  // the loop does not run.
  for (std::size_t at = known; at < size; ++at) {
    if (bytes[at] != 0) {
      return std::string(type) + ": size " + std::to_string(size) + " holds fields this library (" +
             std::to_string(FLOODEVAL_VERSION_MAJOR) + "." + std::to_string(FLOODEVAL_VERSION_MINOR) +
             ") does not know, not left at their defaults";
    }
  }
  return {};
}

// The fields of a caller's struct as this library knows them: each one
// copied into `into` (which holds the defaults) only when it lies wholly
// within the caller's `size`.
template <class Struct>
class FieldsOf {
 public:
  FieldsOf(const Struct* given, Struct& into) : given_(reinterpret_cast<const char*>(given)), into_(into) {}
  template <class Field>
  void take(Field& field) {
    // The field's place is measured in `into_`, so `field` must be a member of that very struct;
    // the same distance is then used in the caller's copy.
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&field) -
                                                 reinterpret_cast<const char*>(&into_));
    std::size_t size = 0;
    // Relies on the size being the struct's first field. The caller's memory may be shorter than
    // Struct, so it is copied by bytes and never as a whole.
    std::memcpy(&size, given_, sizeof size);
    // An 8-byte field at offset 16 needs a size of 24 or more. At size 20 it is cut short, so it
    // is not copied and the default already in `into_` stands.
    if (offset + sizeof field <= size) std::memcpy(&field, given_ + offset, sizeof field);
  }

 private:
  const char* given_;
  Struct& into_;
};

// The options as this library knows them.
struct Options {
  floodeval_options fields = FLOODEVAL_OPTIONS_INIT;
  std::string refused;  // why the options cannot be taken
};

// NULL stands for the defaults. A refusal also leaves the fields at their defaults, so a caller of
// this function has to look at `refused` before it uses them.
Options read_options(const floodeval_options* given) {
  Options o;
  if (given == nullptr) return o;
  o.refused = refused_size("floodeval_options", given, given->size, sizeof(floodeval_options));
  if (!o.refused.empty()) return o;
  FieldsOf<floodeval_options> fields(given, o.fields);
  // Fields are taken by name: one added to floodeval_options needs its own line here, or a
  // caller's value for it is passed over without a word.
  fields.take(o.fields.deck_name);
  fields.take(o.fields.report_name);
  fields.take(o.fields.outputs);
  return o;
}

// The ending's lines joined, as the run gives them.
std::string joined(std::string_view text) {
  std::string out;
  floodeval::runtime::append_ending_text(out, text);
  return out;
}

// What a deck's run gives a batch beside its handle: its part of the
// summary, when one is made, and its row.
struct BatchPart {
  // Held apart from the row because the row is filled only after the run returns; when the run
  // throws before that, the batch still has the name to put on the failed row.
  std::string deck;
  // Points at this deck's own string in the batch's `summaries`, so threads do not write to a
  // shared text. Null when the batch was not asked for FLOODEVAL_CSV.
  std::string* summary = nullptr;
  analysis::BatchRow row;
};

// A run of a deck in memory with the options, as floodeval_run_deck makes
// it; for a batch, also the deck's rows of the summary and its row.
std::unique_ptr<floodeval_run> run_in_memory(const void* deck, std::size_t size, const Options& o,
                                             BatchPart* part = nullptr,
                                             std::shared_ptr<const analysis::LevelCosts> costs = nullptr) {
  auto run = std::make_unique<floodeval_run>();
  // Refused options end here with `made` still 0: the reason is in the message alone, and
  // floodeval_output gives NULL for each output.
  if (!o.refused.empty()) {
    run->status = FLOODEVAL_USAGE;
    run->message = o.refused;
    return run;
  }
  analysis::RunRequest request;
  // The request only borrows the costs. The parameter owns them during the run and hands them to
  // the handle afterwards.
  request.costs = costs.get();
  // A NULL deck is read as an empty one whatever size came with it, so the view never spans memory
  // that is not there.
  request.deck_bytes = std::string_view(static_cast<const char*>(deck), deck == nullptr ? 0 : size);
  request.report_in_memory = true;
  if (o.fields.deck_name != nullptr) request.deck_label = o.fields.deck_name;
  if (o.fields.report_name != nullptr) request.report_label = o.fields.report_name;
  std::vector<TextSink> sinks;
  // At most one sink for each of the four exports and one for the summary. Growth past the reserve
  // would move the sinks and leave the pointers in request.exports dangling.
  sinks.reserve(std::size(export_outputs) + 1);  // the exports keep pointers to them
  for (const ExportOutput& e : export_outputs) {
    if ((o.fields.outputs & e.bit) == 0) continue;
    sinks.emplace_back(run->outputs[slot(e.bit)]);
    request.exports.push_back({e.kind, &sinks.back()});
  }
  if (part != nullptr && part->summary != nullptr) {
    sinks.emplace_back(*part->summary);
    // Carries the deck's label into its summary rows, so this has to follow the lines that set the
    // label.
    request.exports.push_back({analysis::ExportKind::csv_summary, &sinks.back(), request.deck_label});
  }
  if ((o.fields.outputs & FLOODEVAL_TABLES) != 0) {
    run->tables = std::make_unique<analysis::RunTables>();
    request.tables = run->tables.get();
  }
  analysis::RunResult result = analysis::run_deck(request);
  // The row is built from the whole result, so it comes before the moves below that empty the
  // result's texts.
  analysis::BatchRow row = analysis::batch_row(request.deck_label, result);
  run->row_status = row.status;
  run->row_message = row.message;
  if (part != nullptr) part->row = std::move(row);
  run->of_a_deck = true;
  run->deck_label = request.deck_label;
  run->costs = std::move(costs);
  run->status = result.internal_error ? FLOODEVAL_INTERNAL_ERROR : result.status;
  // The four export bits are claimed because they were asked for, not because their text is
  // filled. The report's bit is different: it is added below only when a report was really made.
  run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR | FLOODEVAL_ENDING | (o.fields.outputs & exports);
  if (result.report_made) {
    run->made |= FLOODEVAL_REPORT;
    run->outputs[slot(FLOODEVAL_REPORT)] = std::move(result.report);
  }
  // Taken before standard_error and ending_text are moved out just below; after those moves the
  // message would have nothing to copy.
  run->message = result.internal_error ? joined(result.standard_error) : result.ending_text;
  run->outputs[slot(FLOODEVAL_STDOUT)] = std::move(result.standard_output);
  run->outputs[slot(FLOODEVAL_STDERR)] = std::move(result.standard_error);
  run->outputs[slot(FLOODEVAL_ENDING)] = std::move(result.ending_text);
  if (run->tables) {
    using analysis::TableKind;
    // Runs after run_deck has filled the tables. Findings, runs and differences are not among
    // these, so asking a deck's run for them gives no columns.
    run->describe({TableKind::cases, TableKind::points, TableKind::levels, TableKind::residuals,
                   TableKind::economics, TableKind::years});
  }
  return run;
}

// Runs `work` on up to `jobs` threads at once, this one among them; fewer
// where the system gives fewer threads (none in WebAssembly without them).
template <class Work>
void on_threads(unsigned jobs, const Work& work) {
  // Each thread gets its own copy of `work`, so whatever the copies share must be held by
  // reference, as the batch does with its counter. `work` must not let an exception out: a helper
  // would end the process, and here the joins would be skipped.
  std::vector<std::thread> helpers;
  try {
    // Starts at 1 because the calling thread is one of the jobs: 4 jobs start 3 helpers, and 1 job
    // starts none. If a start fails, the helpers already running are kept and share the work with
    // this thread.
    for (unsigned j = 1; j < jobs; ++j) helpers.emplace_back(work);
  } catch (...) {
  }
  work();
  // Nothing returns before the last helper is done, so the caller's locals that `work` refers to
  // stay alive, and its results can be read afterwards without a lock.
  for (std::thread& t : helpers) t.join();
}

// --- workbooks

// Why a workbook cannot be made of the run at `path`; empty when it can.
std::string workbook_refused(const floodeval_run* run, const char* path, const char* function, bool of_run = true) {
  // The tests run in the order that keeps each one valid: the run is known not to be NULL before
  // its fields are read. With `of_run` false only the path is judged, which a batch without decks
  // needs.
  const std::string f = function;
  if (path == nullptr || *path == '\0') return f + ": no file to write the workbook to";
  if (!of_run) return {};
  if (run == nullptr) return f + ": the run is NULL";
  // Tested before the tables, since the handle of a check, a comparison or a batch also holds
  // tables, but not those of a deck's run.
  if (!run->of_a_deck) return f + ": the handle is not a run of a deck";
  if (!run->tables) return f + ": the run kept no tables: run the deck with FLOODEVAL_TABLES among its outputs";
  return {};
}

// What writing a workbook gives: status 0, or `status` and the reason
// there is none.
void give_saved(floodeval_run& run, int status, std::string error) {
  run.made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR;
  // `status` counts only together with an error; on success the handle keeps its default 0.
  if (error.empty()) return;
  run.status = status;
  run.outputs[slot(FLOODEVAL_STDERR)] = error + "\n";
  run.message = std::move(error);
}

// --- decks from typed values

// A study's values as this library knows them, or why they cannot be
// taken.
struct StudyFields {
  floodeval_study fields = FLOODEVAL_STUDY_INIT;
  std::string refused;
};

// Unlike options, a study has no useful default, so NULL is refused. What is copied here are the
// counts and the array pointers; the arrays stay the caller's and are read later, in study_arrays
// and TypedStudy::take.
StudyFields read_study_fields(const floodeval_study* given) {
  StudyFields s;
  if (given == nullptr) {
    s.refused = "floodeval_write_study: the study is NULL";
    return s;
  }
  s.refused = refused_size("floodeval_study", given, given->size, sizeof(floodeval_study));
  if (!s.refused.empty()) return s;
  floodeval_study& f = s.fields;
  FieldsOf<floodeval_study> fields(given, f);
  fields.take(f.pvopt);
  fields.take(f.cases);
  fields.take(f.titles);
  fields.take(f.title_sizes);
  fields.take(f.npt);
  fields.take(f.freq);
  fields.take(f.dmg);
  fields.take(f.nlev);
  fields.take(f.years);
  fields.take(f.economics);
  fields.take(f.g);
  fields.take(f.i);
  fields.take(f.n);
  return s;
}

// The sum of a count per case, or why it cannot be had.
std::string total(const size_t* counts, std::size_t cases, const char* name, std::size_t& sum) {
  sum = 0;
  // Without cases there is nothing to count, so a NULL array is accepted.
  if (cases == 0) return {};
  if (counts == nullptr) return std::string("floodeval_study: ") + name + " is NULL, with " + std::to_string(cases) + " cases";
  for (std::size_t k = 0; k < cases; ++k) {
    // Tested before the addition, in a form that cannot wrap itself. A wrapped sum would come out
    // small, and TypedStudy::take would then size its vectors for fewer entries than its loops
    // write.
    if (counts[k] > SIZE_MAX - sum) return std::string("floodeval_study: the counts of ") + name + " overflow";
    sum += counts[k];
  }
  return {};
}

// NULL is a mistake only when something would be read from it: a study whose cases have no points
// may leave freq and dmg NULL.
std::string missing(const void* values, std::size_t needed, const char* name, const char* counted) {
  if (values != nullptr || needed == 0) return {};
  return std::string("floodeval_study: ") + name + " is NULL, with " + std::to_string(needed) + " " + counted;
}

// The study's values as the deck writer takes them: each real as the
// single nearest to it (one that no finite single holds but 0 is a fault;
// an infinity or a NaN is left for the writer to refuse), each whole
// number within 32 bits.
class TypedStudy {
 public:
  std::int32_t pvopt = 0;
  // The points of all cases in one run, with `years` likewise for the levels. Each DeckCase points
  // into them, so the cases are good only while this object lives and neither vector is resized.
  std::vector<analysis::DeckPoint> points;
  std::vector<std::int32_t> years;
  std::vector<analysis::DeckCase> cases;
  // The first value that cannot be held. When it is set, floodeval_write_study does not call the
  // deck writer and reports this fault.
  std::optional<analysis::DeckFault> fault;

  // The values of `f`, whose arrays are known to be there.
  void take(const floodeval_study& f, std::size_t point_count, std::size_t level_count) {
    // Each real is rounded by the run's modes, not the caller's.
    const floodeval::runtime::ArithmeticScope arithmetic;
    // A fault's place is given as the case from 1, the card, the point or level from 1, and the
    // field on the card from 0. The option card belongs to no case, so its case is 0.
    whole(f.pvopt, pvopt, {0, analysis::DeckCard::option, 0, 0, {}}, "PVOPT");
    // Sized once, before the cases take pointers into them; growing them inside the loop could
    // move the storage under cases already set.
    points.resize(point_count);
    years.resize(level_count);
    cases.resize(f.cases);
    std::size_t first_point = 0, first_level = 0;
    for (std::size_t k = 0; k < f.cases; ++k) {
      analysis::DeckCase& c = cases[k];
      const std::size_t number = k + 1;
      const char* title = f.titles[k];
      c.title = title != nullptr ? title : "";
      // A given size wins over the ending NUL, so a title may hold a NUL byte or lack one at its
      // end. A NULL title has length 0 here, because study_arrays has refused one with a size
      // other than 0.
      c.title_length = f.title_sizes != nullptr ? f.title_sizes[k] : title != nullptr ? std::strlen(title) : 0;
      c.points = points.data() + first_point;
      c.npt = f.npt[k];
      for (std::size_t j = 0; j < c.npt; ++j) {
        analysis::DeckPoint& p = points[first_point + j];
        real(f.freq[first_point + j], p.freq, {number, analysis::DeckCard::point, j + 1, 0, {}}, "FREQ");
        real(f.dmg[first_point + j], p.dmg, {number, analysis::DeckCard::point, j + 1, 1, {}}, "DMG");
      }
      // The flat arrays hold the cases one after another: with npt = {3, 2}, case 1 reads freq[0]
      // to freq[2] and case 2 starts at freq[3]. The levels advance in the same way by nlev.
      first_point += c.npt;
      c.years = years.data() + first_level;
      c.nlev = f.nlev[k];
      for (std::size_t l = 0; l < c.nlev; ++l) {
        whole(f.years[first_level + l], years[first_level + l], {number, analysis::DeckCard::level, l + 1, 0, {}},
              "YEARS");
      }
      first_level += c.nlev;
      c.has_economics = f.economics != nullptr && f.economics[k] != 0;
      // g, i and n are indexed by the case and not by the count of cases with economics: if only
      // the third case has them, g[2] is read and g[0] and g[1] are not.
      if (c.has_economics) {
        real(f.g[k], c.g, {number, analysis::DeckCard::economic, 0, 0, {}}, "G");
        real(f.i[k], c.i, {number, analysis::DeckCard::economic, 0, 1, {}}, "I");
        whole(f.n[k], c.n, {number, analysis::DeckCard::economic, 0, 2, {}}, "N");
      }
    }
  }

 private:
  void fail(analysis::DeckFault at, std::string message) {
    // Keeps the earliest fault in reading order. take() goes on through the remaining values, and
    // later faults are dropped.
    if (fault) return;
    at.message = std::move(message);
    fault = std::move(at);
  }

  void real(double v, float& single, const analysis::DeckFault& at, const char* name) {
    // From halfway between the largest single and 2^128 on, a double
    // rounds to an infinity, and is no single's; below it, it is rounded
    // to the nearest single, ties to even, by the run's modes. An infinity
    // or a NaN is the writer's to refuse.
    constexpr double past_singles = 0x1.ffffffp+127;
    const bool finite = std::isfinite(v);
    // The comparison is strict because the halfway value itself is a tie, and a tie there goes to
    // the even neighbour, which is 2^128 and no finite single.
    if (!finite || std::fabs(v) < past_singles) {
      single = static_cast<float>(v);
      // Sorts out what was lost to zero: 1e-50 is finite and not 0 but becomes 0 as a single, so
      // it falls through to the fault. A true 0, or a value that stayed nonzero, returns here, as
      // does an infinity or a NaN.
      if (!finite || single != 0 || v == 0) return;
    }
    char text[32];
    const auto written = floodeval::compat::to_chars(text, text + sizeof text, v);
    fail(at, std::string(name) + " " + std::string(text, static_cast<std::size_t>(written.ptr - text)) +
                 " lies outside the range of a single-precision real");
  }

  void whole(long long v, std::int32_t& into, const analysis::DeckFault& at, const char* name) {
    // Compared at full width before the narrowing: 4294967297, which is 2^32 + 1, would otherwise
    // turn into 1 and be written as if it had been meant. A refused value leaves `into` as it was.
    if (v < INT32_MIN || v > INT32_MAX) {
      return fail(at, std::string(name) + " " + std::to_string(v) + " lies outside the range of a whole number");
    }
    into = static_cast<std::int32_t>(v);
  }
};

// Why the study's arrays cannot be read, with the counts of its points
// and levels; empty when they can.
std::string study_arrays(const floodeval_study& f, std::size_t& point_count, std::size_t& level_count) {
  // Counts the cases whose flag is set, so that g, i and n are demanded only when at least one
  // case will read them.
  std::size_t economic_cases = 0;
  if (f.economics != nullptr) {
    for (std::size_t k = 0; k < f.cases; ++k) economic_cases += f.economics[k] != 0 ? 1 : 0;
  }
  // A braced list is evaluated from left to right, so total() has set point_count and level_count
  // before missing() uses them; reordering the entries would break that. All entries are evaluated
  // before the first is looked at, and the first that is not empty is the reason given.
  for (const std::string& why :
       {missing(f.titles, f.cases, "titles", "cases"), total(f.npt, f.cases, "npt", point_count),
        total(f.nlev, f.cases, "nlev", level_count), missing(f.freq, point_count, "freq", "points"),
        missing(f.dmg, point_count, "dmg", "points"), missing(f.years, level_count, "years", "levels"),
        missing(f.g, economic_cases, "g", "cases with economics"), missing(f.i, economic_cases, "i", "cases with economics"),
        missing(f.n, economic_cases, "n", "cases with economics")}) {
    if (!why.empty()) return why;
  }
  if (f.titles != nullptr && f.title_sizes != nullptr) {
    for (std::size_t k = 0; k < f.cases; ++k) {
      // A NULL title with size 0 passes and is written as an empty one; only a NULL that claims
      // bytes is refused.
      if (f.titles[k] == nullptr && f.title_sizes[k] != 0) {
        return "floodeval_study: titles[" + std::to_string(k) + "] is NULL, with " + std::to_string(f.title_sizes[k]) +
               " bytes";
      }
    }
  }
  return {};
}

}  // namespace

extern "C" {

const char* floodeval_version(void) { return floodeval::version.data(); }

int floodeval_version_number(void) { return FLOODEVAL_VERSION_NUMBER; }

// release() hands the handle to the caller, who gives it back to floodeval_free. Trouble with the
// deck or the options is told by the handle's status; NULL is left for an exception, such as
// memory running out, which must not cross into C.
floodeval_run* floodeval_run_deck(const void* deck, size_t size, const floodeval_options* options) {
  try {
    return run_in_memory(deck, size, read_options(options)).release();
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_run_priced(const void* deck, size_t size, const floodeval_options* options, const void* costs,
                                    size_t costs_size, const char* costs_name) {
  try {
    const std::string name = costs_name != nullptr ? costs_name : "costs.csv";
    const std::string_view text(static_cast<const char*>(costs), costs == nullptr ? 0 : costs_size);
    analysis::LevelCosts table = analysis::LevelCosts::read(text, name);
    // Matching the costs to the deck can fail as reading them can, so ok() is asked again
    // afterwards. The options are looked at only once the costs have passed both.
    if (table.ok()) table.match_deck(std::string_view(static_cast<const char*>(deck), deck == nullptr ? 0 : size));
    if (!table.ok()) {
      auto run = std::make_unique<floodeval_run>();
      run->status = FLOODEVAL_USAGE;
      run->message = name + ":" + table.error();
      run->outputs[slot(FLOODEVAL_STDERR)] = run->message + "\n";
      run->made = FLOODEVAL_STDERR;
      return run.release();
    }
    return run_in_memory(deck, size, read_options(options), nullptr,
                         std::make_shared<const analysis::LevelCosts>(std::move(table)))
        .release();
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_check_deck(const void* deck, size_t size, const char* deck_name) {
  try {
    auto run = std::make_unique<floodeval_run>();
    const std::string_view bytes(static_cast<const char*>(deck), deck == nullptr ? 0 : size);
    const std::string_view name = deck_name != nullptr ? deck_name : "deck.dat";
    std::string& out = run->outputs[slot(FLOODEVAL_STDOUT)];
    run->tables = std::make_unique<analysis::RunTables>();
    bool found = false;
    // An Ending thrown by the check still gives a handle, with its reason and whatever findings
    // were already added. Other exceptions pass to the outer catch and give NULL.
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
    // Leaves the internal error of an Ending in place. Otherwise findings that do not affect the
    // status are listed and the check still succeeds.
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
    const analysis::Study read = analysis::read_study(text, name);
    if (!read.error.empty()) {
      give_deck(*run, {}, name + ":" + read.error);
    } else {
      analysis::WrittenDeck written = analysis::write_deck(read.pvopt, read.deck_cases());
      // With a fault set, give_deck drops the bytes and reports the fault alone, so a caller does
      // not receive part of a deck.
      give_deck(*run, std::move(written.bytes),
                written.fault ? name + ":" + analysis::study_fault_text(read, *written.fault) : std::string());
    }
    return run.release();
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_compare_reports(const void* old_report, size_t old_size, const void* new_report,
                                         size_t new_size, const char* old_name, const char* new_name) {
  try {
    auto run = std::make_unique<floodeval_run>();
    const std::string_view old_label = old_name != nullptr ? old_name : "old";
    const std::string_view new_label = new_name != nullptr ? new_name : "new";
    const auto bytes = [](const void* report, std::size_t size) {
      return std::string_view(static_cast<const char*>(report), report == nullptr ? 0 : size);
    };
    run->tables = std::make_unique<analysis::RunTables>();
    std::string& listing = run->outputs[slot(FLOODEVAL_STDOUT)];
    // Each difference goes to the table and the listing in the same callback, which keeps the rows
    // and the lines in the same order.
    const analysis::ComparedReports compared = analysis::compare_report_bytes(
        bytes(old_report, old_size), old_label, bytes(new_report, new_size), new_label,
        [&](const analysis::Difference& d) {
          run->tables->add_difference(d);
          listing += analysis::listing_line(old_label, new_label, d);
        });
    run->status = compared.status == 2 ? FLOODEVAL_USAGE : compared.status;
    if (compared.status == 2) {
      run->outputs[slot(FLOODEVAL_STDERR)] = "floodeval: " + compared.error + "\n";
      run->message = compared.error;
    } else {
      const std::string summary = analysis::comparison_summary(old_label, new_label, compared.counts);
      listing += summary;
      // The listing keeps the summary whole, with its last character; the message drops that
      // character, so the summary must not be empty.
      run->message = summary.substr(0, summary.size() - 1);
    }
    run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR;
    run->describe({analysis::TableKind::differences});
    return run.release();
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_run_batch(const void* const* decks, const size_t* sizes, const char* const* names,
                                   size_t count, const floodeval_options* options, unsigned jobs,
                                   floodeval_run** runs) {
  try {
    // Cleared before anything can fail. The catch at the end frees each entry, which needs it to
    // be NULL or a real handle, and a deck whose run could not be made stays NULL for the caller.
    if (runs != nullptr) std::fill_n(runs, count, nullptr);
    auto batch = std::make_unique<floodeval_run>();
    batch->tables = std::make_unique<analysis::RunTables>();
    // Describes the table while it is still empty, so a batch refused below still offers its
    // columns, with no rows.
    batch->describe({analysis::TableKind::runs});
    const Options o = read_options(options);
    if (!o.refused.empty() || (count > 0 && (decks == nullptr || sizes == nullptr))) {
      batch->status = FLOODEVAL_USAGE;
      batch->message = !o.refused.empty() ? o.refused : "floodeval_run_batch: no decks or sizes for " +
                                                            std::to_string(count) + " decks";
      return batch.release();
    }
    const bool summary = (o.fields.outputs & FLOODEVAL_CSV) != 0;
    // One place per deck, here and in `parts`, sized before the threads start. Each thread writes
    // only at the index it drew, so neither vector needs a lock, and neither may grow while they
    // run.
    std::vector<std::string> summaries(summary ? count : 0);
    std::vector<BatchPart> parts(count);
    std::atomic<std::size_t> next{0};
    // Each deck's run, on whichever thread takes it; one that cannot be
    // made is that deck's failure, and the others go on.
    const auto work = [&] {
      // fetch_add gives an index to one thread only. With 3 decks and 2 threads, 0, 1 and 2 are
      // handed out in turn, and the later draws of 3 and 4 end the two loops.
      for (std::size_t i; (i = next.fetch_add(1)) < count;) {
        BatchPart& part = parts[i];
        try {
          Options each = o;
          // A deck's own name comes first, then the name in the options, then the default label of
          // a run request.
          if (names != nullptr && names[i] != nullptr) each.fields.deck_name = names[i];
          part.deck = each.fields.deck_name != nullptr ? each.fields.deck_name : analysis::RunRequest{}.deck_label;
          if (summary) part.summary = &summaries[i];
          std::unique_ptr<floodeval_run> run = run_in_memory(decks[i], sizes[i], each, &part);
          // When the caller wants no handles, this one is freed at the end of the pass, so a large
          // batch keeps just the rows and the summary texts.
          if (runs != nullptr) runs[i] = run.release();
        } catch (const std::bad_alloc&) {
          part.row.deck = part.deck;
          analysis::fail_batch_row(part.row, "out of memory");
        } catch (const std::exception& e) {
          part.row.deck = part.deck;
          analysis::fail_batch_row(part.row, std::string("internal error: ") + e.what());
        }
      }
    };
    const unsigned usable = jobs != 0 ? jobs : static_cast<unsigned>(std::max(1, floodeval::platform::usable_processors()));
    // No more threads than decks: 8 jobs for 3 decks use 3. An empty batch still counts as 1, and
    // its single pass finds nothing to draw and ends.
    on_threads(static_cast<unsigned>(std::min<std::size_t>(usable, std::max<std::size_t>(count, 1))), work);
    std::size_t failed = 0;
    // Goes by the order the decks were given, not the order in which they finished, so the table
    // does not depend on the number of jobs. The summary below is joined in the same order.
    for (const BatchPart& part : parts) {
      batch->tables->add_batch_row(part.row);
      if (part.row.status != FLOODEVAL_SUCCESS) ++failed;
    }
    batch->describe({analysis::TableKind::runs});
    batch->status = failed == 0 ? FLOODEVAL_SUCCESS : FLOODEVAL_ERROR;
    batch->message = analysis::batch_outcome(count, failed);
    if (summary) {
      std::string& csv = batch->outputs[slot(FLOODEVAL_CSV)];
      csv = analysis::CsvExport::summary_header();
      for (std::string& part : summaries) {
        csv += part;
        // Releases each deck's text once it is copied, so that the parts and the joined summary do
        // not both stay in memory in full.
        part = std::string();
      }
      batch->made |= FLOODEVAL_CSV;
    }
    return batch.release();
  } catch (...) {
    // Handles already stored would be lost to a caller who gets NULL back, so they are freed and
    // their places cleared. Places still NULL are harmless to floodeval_free.
    if (runs != nullptr) {
      for (std::size_t i = 0; i < count; ++i) {
        floodeval_free(runs[i]);
        runs[i] = nullptr;
      }
    }
    return nullptr;
  }
}

floodeval_run* floodeval_write_workbook(const floodeval_run* run, const char* path) {
  try {
    auto written = std::make_unique<floodeval_run>();
    std::string error = workbook_refused(run, path, "floodeval_write_workbook");
    // Until the arguments are accepted a failure is the caller's usage; from there on it is an
    // error in saving the file.
    int status = FLOODEVAL_USAGE;
    if (error.empty()) {
      status = FLOODEVAL_ERROR;
      analysis::RunHeader header;
      header.version = floodeval::version;
      header.deck = run->deck_label;
      header.pvopt = run->tables->pvopt;
      header.costs = run->costs.get();
      error = analysis::save_run_workbook(*run->tables, header, run->status, run->outputs[slot(FLOODEVAL_ENDING)],
                                          path);
    }
    give_saved(*written, status, std::move(error));
    return written.release();
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_write_batch_workbook(const floodeval_run* const* runs, const char* const* names,
                                              size_t count, const char* path) {
  try {
    auto written = std::make_unique<floodeval_run>();
    std::string error;
    if (count > 0 && runs == nullptr) error = "floodeval_write_batch_workbook: no runs for " + std::to_string(count) + " decks";
    std::vector<analysis::BatchWorkbookDeck> decks;
    // Stops at the first run that cannot be used. That run's number, counted from 0, is added to
    // the reason.
    for (std::size_t i = 0; error.empty() && i < count; ++i) {
      const floodeval_run* run = runs[i];
      error = workbook_refused(run, path, "floodeval_write_batch_workbook");
      if (!error.empty()) {
        error += " (run " + std::to_string(i) + ")";
        break;
      }
      const char* name = names != nullptr && names[i] != nullptr ? names[i] : run->deck_label.c_str();
      // The tables are borrowed, not copied, so the runs must stay unfreed until this call
      // returns.
      decks.push_back({{name, run->row_status, run->row_message}, run->tables.get()});
    }
    // The loop tests the path only along with a run, so with no decks it would go untested. Such a
    // batch is then saved with an empty list.
    if (error.empty()) error = workbook_refused(nullptr, path, "floodeval_write_batch_workbook", false);
    int status = FLOODEVAL_USAGE;
    if (error.empty()) {
      status = FLOODEVAL_ERROR;
      error = analysis::save_batch_workbook(decks, std::string(floodeval::version), path);
    }
    give_saved(*written, status, std::move(error));
    return written.release();
  } catch (...) {
    return nullptr;
  }
}

// A NULL handle, which is what a call that threw returns, reads as an internal error, so a caller
// may ask for the status without testing the handle first.
int floodeval_status(const floodeval_run* run) { return run != nullptr ? run->status : FLOODEVAL_INTERNAL_ERROR; }

const char* floodeval_message(const floodeval_run* run) { return run != nullptr ? run->message.c_str() : ""; }

const char* floodeval_output(const floodeval_run* run, unsigned which, size_t* size) {
  const int i = slot(which);
  // An unknown bit, or several at once, is turned away before `i` is used as an index.
  if (run == nullptr || i < 0 || (run->made & which) == 0) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  const std::string& text = run->outputs[i];
  // The size counts all bytes, including any NUL within the text, at which reading it as a C
  // string would stop.
  if (size != nullptr) *size = text.size();
  return text.c_str();
}

size_t floodeval_table(const floodeval_run* run, int table, const floodeval_column** columns, size_t* count) {
  // The range is tested before table_made is read, since `table` comes straight from the caller. A
  // table marked as made also means that `tables` is there, because describe() reads it to set the
  // mark.
  const bool made = run != nullptr && table >= 1 && table <= table_count && run->table_made[table];
  const std::vector<floodeval_column>* described = made ? &run->columns[table] : nullptr;
  if (columns != nullptr) *columns = described != nullptr ? described->data() : nullptr;
  if (count != nullptr) *count = described != nullptr ? described->size() : 0;
  return made ? run->tables->rows(static_cast<analysis::TableKind>(table)) : 0;
}

void floodeval_free(floodeval_run* run) { delete run; }

// Gives 1 when the value is known and 0 when it is not, leaving *pvopt untouched in that case.
// `pvopt` may be NULL to ask only whether there is one.
int floodeval_pvopt(const floodeval_run* run, int* pvopt) {
  if (run == nullptr || !run->tables || !run->tables->pvopt) return 0;
  if (pvopt != nullptr) *pvopt = *run->tables->pvopt;
  return 1;
}

floodeval_run* floodeval_write_study(const floodeval_study* study) {
  try {
    auto run = std::make_unique<floodeval_run>();
    const StudyFields read = read_study_fields(study);
    std::string error = read.refused;
    std::size_t point_count = 0, level_count = 0;
    // Must pass before TypedStudy::take, which indexes the caller's arrays without testing them
    // and sizes its own by these two counts.
    if (error.empty()) error = study_arrays(read.fields, point_count, level_count);
    if (!error.empty()) {
      give_deck(*run, {}, std::move(error));
      return run.release();
    }
    TypedStudy typed;
    typed.take(read.fields, point_count, level_count);
    analysis::WrittenDeck written;
    // With a typed fault the writer is not called, so the bytes stay empty and the fault below is
    // the one found while converting.
    if (!typed.fault) written = analysis::write_deck(typed.pvopt, typed.cases);
    const std::optional<analysis::DeckFault>& fault = typed.fault ? typed.fault : written.fault;
    give_deck(*run, std::move(written.bytes), fault ? analysis::fault_text(*fault) : std::string());
    return run.release();
  } catch (...) {
    return nullptr;
  }
}

const char* floodeval_card_layouts(void) {
  try {
    return analysis::cards::layouts_json().c_str();
  } catch (...) {
    // An empty JSON object, so a caller that parses the result still gets a valid document and not
    // NULL.
    return "{}";
  }
}

}  // extern "C"
