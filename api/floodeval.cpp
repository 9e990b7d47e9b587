// The C interface over the run: a handle holds a run's result and its
// outputs; no exception and no ending leaves it.
#include "floodeval.h"

#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/deck_check.h"
#include "analysis/deck_writer.h"
#include "analysis/study_reader.h"
#include "analysis/run.h"
#include "floodeval/version.h"
#include "runtime/termination.h"

namespace {

constexpr int output_count = 9;  // FLOODEVAL_REPORT to FLOODEVAL_DECK

}  // namespace

struct floodeval_run {
  int status = 0;
  unsigned made = 0;
  std::string outputs[output_count];  // by the bit of each output, lowest first
};

namespace {

// The outputs an export of the run makes.
struct ExportOutput {
  unsigned bit;
  floodeval::analysis::ExportKind kind;
};
constexpr ExportOutput export_outputs[] = {{FLOODEVAL_JSON, floodeval::analysis::ExportKind::json},
                                           {FLOODEVAL_CSV, floodeval::analysis::ExportKind::csv},
                                           {FLOODEVAL_HTML, floodeval::analysis::ExportKind::html},
                                           {FLOODEVAL_TITLES, floodeval::analysis::ExportKind::titles}};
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

class TextSink final : public floodeval::analysis::ExportSink {
 public:
  explicit TextSink(std::string& text) : text_(text) {}
  void put(std::string_view text) override { text_ += text; }

 private:
  std::string& text_;
};

}  // namespace

extern "C" {

const char* floodeval_version(void) { return floodeval::version.data(); }

floodeval_run* floodeval_run_deck(const void* deck, size_t size, const floodeval_options* options) {
  try {
    auto* run = new floodeval_run;
    namespace analysis = floodeval::analysis;
    analysis::RunRequest request;
    request.deck_bytes = std::string_view(static_cast<const char*>(deck), deck == nullptr ? 0 : size);
    request.report_in_memory = true;
    if (options != nullptr && options->deck_name != nullptr) request.deck_label = options->deck_name;
    if (options != nullptr && options->report_name != nullptr) request.report_label = options->report_name;
    const unsigned asked = options != nullptr ? options->outputs : 0;
    std::vector<TextSink> sinks;
    sinks.reserve(std::size(export_outputs));  // the exports keep pointers to them
    for (const ExportOutput& e : export_outputs) {
      if ((asked & e.bit) == 0) continue;
      sinks.emplace_back(run->outputs[slot(e.bit)]);
      request.exports.push_back({e.kind, &sinks.back()});
    }
    analysis::RunResult result = analysis::run_deck(request);
    run->status = result.internal_error ? FLOODEVAL_INTERNAL_ERROR : result.status;
    run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR | FLOODEVAL_ENDING | (asked & exports);
    if (result.report_made) {
      run->made |= FLOODEVAL_REPORT;
      run->outputs[slot(FLOODEVAL_REPORT)] = std::move(result.report);
    }
    run->outputs[slot(FLOODEVAL_STDOUT)] = std::move(result.standard_output);
    run->outputs[slot(FLOODEVAL_STDERR)] = std::move(result.standard_error);
    run->outputs[slot(FLOODEVAL_ENDING)] = std::move(result.ending_text);
    return run;
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_check_deck(const void* deck, size_t size, const char* deck_name) {
  try {
    auto* run = new floodeval_run;
    const std::string_view bytes(static_cast<const char*>(deck), deck == nullptr ? 0 : size);
    const std::string_view name = deck_name != nullptr ? deck_name : "deck.dat";
    std::string& out = run->outputs[slot(FLOODEVAL_STDOUT)];
    bool found = false;
    try {
      for (const floodeval::analysis::Finding& f : floodeval::analysis::check_deck(bytes)) {
        out += floodeval::analysis::finding_line(name, f);
        found = found || floodeval::analysis::affects_status(f);
      }
    } catch (const floodeval::runtime::Ending&) {
      run->status = FLOODEVAL_INTERNAL_ERROR;
    }
    if (run->status == 0) run->status = found ? 1 : 0;
    run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR;
    return run;
  } catch (...) {
    return nullptr;
  }
}

floodeval_run* floodeval_write_deck(const void* study, size_t size, const char* study_name) {
  try {
    auto* run = new floodeval_run;
    namespace analysis = floodeval::analysis;
    const std::string_view text(static_cast<const char*>(study), study == nullptr ? 0 : size);
    const std::string name = study_name != nullptr ? study_name : "study";
    run->made = FLOODEVAL_STDOUT | FLOODEVAL_STDERR;
    const analysis::Study read = analysis::read_study(text, name);
    std::string error;
    if (!read.error.empty()) {
      error = name + ":" + read.error;
    } else {
      analysis::WrittenDeck deck = analysis::write_deck(read.pvopt, read.deck_cases());
      if (deck.fault) {
        error = name + ":" + analysis::study_fault_text(read, *deck.fault);
      } else {
        run->outputs[slot(FLOODEVAL_DECK)] = std::move(deck.bytes);
        run->made |= FLOODEVAL_DECK;
      }
    }
    if (!error.empty()) {
      run->status = 2;
      run->outputs[slot(FLOODEVAL_STDERR)] = error + "\n";
    }
    return run;
  } catch (...) {
    return nullptr;
  }
}

int floodeval_status(const floodeval_run* run) { return run != nullptr ? run->status : FLOODEVAL_INTERNAL_ERROR; }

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

void floodeval_free(floodeval_run* run) { delete run; }

}  // extern "C"
