#include "app/batch.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <csignal>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "analysis/exports/csv_export.h"
#include "analysis/exports/export_text.h"
#include "analysis/run.h"
#include "app/export_files.h"
#include "app/output_file.h"
#include "app/report_compare.h"
#include "platform/console.h"
#include "platform/file_patterns.h"
#include "platform/file_system.h"
#include "platform/machine.h"
#include "platform/read_only_file.h"
#include "runtime/termination.h"

namespace floodeval::app {
namespace {

namespace exit_status = runtime::exit_status;

// Set by SIGINT or SIGTERM: no deck starts after it; the runs under way
// finish. A second signal ends the process as the first would have.
std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int signal) {
  interrupted.store(true);
  std::signal(signal, SIG_DFL);
}

std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.ends_with('/') || folder.ends_with('\\')) return folder + name;
  return folder + "/" + name;
}

// Stems are compared without letter case: on Windows, where the two
// reports would be one file, as everywhere else.
std::string folded(std::string text) {
  for (char& ch : text) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return text;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// A text of several lines on one: the lines joined by blanks.
std::string on_one_line(std::string text) {
  for (char& ch : text) {
    if (ch == '\n') ch = ' ';
  }
  return text;
}

// The deck as the run reads its file: a block at a time, so that memory
// does not grow with the deck. A read the system refuses is refused to
// the run, as its own read of the file would be.
class DeckFile final : public recordio::DeckReader {
 public:
  explicit DeckFile(platform::ReadOnlyFile& file) : file_(file) {}
  platform::ReadResult read(char* buffer, std::size_t size) override {
    platform::ReadResult r = file_.read(buffer, size);
    if (!file_.ok()) r.refused = true;
    return r;
  }

 private:
  platform::ReadOnlyFile& file_;
};

// What a deck's rows of summary.csv may hold in memory while they wait
// for the decks before it, each deck's and all decks' together; the rest
// waits in a file of its own.
constexpr std::size_t most_held_per_deck = std::size_t{1} << 20;
constexpr std::size_t most_held_in_all = std::size_t{64} << 20;

// One deck's rows of summary.csv, as its run makes them. Once every deck
// before it has been written (its turn), they go straight into
// summary.csv; before that they are held, in memory up to the bounds
// above and past them in the file `spill_name` beside summary.csv. A row
// that could not be held is `lost` to summary.csv, which then keeps its
// old file.
class SummaryRows final : public analysis::ExportSink {
 public:
  SummaryRows(OutputFile& summary, std::atomic<std::size_t>& held_in_all, std::atomic<bool>& lost,
              std::string spill_name)
      : summary_(summary), held_in_all_(held_in_all), lost_(lost), spill_name_(std::move(spill_name)) {}
  SummaryRows(const SummaryRows&) = delete;
  SummaryRows& operator=(const SummaryRows&) = delete;
  ~SummaryRows() {
    held_in_all_ -= held_.size();
    drop_spill();
  }

  void put(std::string_view text) override {
    const std::lock_guard<std::mutex> hold(lock_);
    if (turn_) {
      summary_.put(text);
    } else if (!spilling_ && held_.size() + text.size() <= most_held_per_deck && take_room(text.size())) {
      held_.append(text);
    } else {
      spill(text);
    }
  }

  // What is held goes into summary.csv, and what the run makes from now
  // on goes straight after it.
  void take_turn() {
    const std::lock_guard<std::mutex> hold(lock_);
    turn_ = true;
    summary_.put(held_);
    held_in_all_ -= held_.size();
    held_ = std::string();
    if (spill_ < 0) return;
    // Read back through a handle of its own once the one that wrote it
    // (and locks it) is closed.
    (void)platform::close_handle(spill_);
    spill_ = -1;
    platform::ReadOnlyFile back = platform::ReadOnlyFile::open(spill_name_);
    std::string piece(std::size_t{1} << 16, '\0');
    std::size_t read_back = 0;
    for (bool ended = false; back.ok() && !ended;) {
      const platform::ReadResult r = back.read(piece.data(), piece.size());
      summary_.put(std::string_view(piece).substr(0, r.count));
      read_back += r.count;
      ended = r.end_of_file;
    }
    if (!back.ok() || read_back != spilled_) lost_ = true;
    (void)platform::remove_file(spill_name_);
  }

 private:
  bool take_room(std::size_t size) {
    if (held_in_all_.fetch_add(size) + size <= most_held_in_all) return true;
    held_in_all_ -= size;
    return false;
  }

  void spill(std::string_view text) {
    if (!spilling_) {
      spilling_ = true;
      const platform::PartialFile made = platform::create_partial(spill_name_);
      if (made.handle < 0) {
        lost_ = true;
        return;
      }
      spill_ = made.handle;
      write_spill(held_);
      held_in_all_ -= held_.size();
      held_ = std::string();
    }
    write_spill(text);
  }

  void write_spill(std::string_view text) {
    if (spill_ < 0) return;
    if (platform::write_block(spill_, text.data(), text.size()) != platform::WriteFailure::none) lost_ = true;
    spilled_ += text.size();
  }

  void drop_spill() {
    if (spill_ < 0) return;
    (void)platform::remove_file(spill_name_);
    (void)platform::close_handle(spill_);
    spill_ = -1;
  }

  OutputFile& summary_;
  std::atomic<std::size_t>& held_in_all_;
  std::atomic<bool>& lost_;
  std::string spill_name_;
  std::mutex lock_;
  bool turn_ = false;
  std::string held_;
  bool spilling_ = false;
  platform::Handle spill_ = -1;
  std::size_t spilled_ = 0;
};

struct DeckRun {
  std::string deck;  // as given: the label in every message
  std::string stem;
  std::string report;
  std::optional<std::string> archived;  // ARCHIVE's report of the stem
  bool done = false;
  int status = 0;
  std::string message;  // the ending on one line, and what else failed
  std::string errors;   // the run's standard error
  std::unique_ptr<SummaryRows> rows;  // from the start of its run until it is written
  std::string compare;  // same, differs or missing
};

class Batch {
 public:
  explicit Batch(const Options& options) : options_(options) {}

  int go() {
    if (const std::string error = plan(); !error.empty()) {
      platform::write_text(platform::standard_error, "floodeval: " + error + "\n");
      return exit_status::usage;
    }
    std::string reason;
    if (!platform::make_folder(folder_, reason)) {
      platform::write_text(platform::standard_error, "floodeval: cannot make the folder " + folder_ + ": " + reason + "\n");
      return exit_status::usage;
    }
    // Each is written whole: while the batch runs it is held under its
    // partial name, which also keeps a second batch out of the folder.
    for (OutputFile* file : {&runs_file_, &summary_file_}) {
      switch (file->create(in_folder(folder_, file == &runs_file_ ? "runs.csv" : "summary.csv"))) {
        case OutputFile::Opened::ready: break;
        case OutputFile::Opened::refused:
          platform::write_text(platform::standard_error, "floodeval: cannot create " + file->name() + "\n");
          return exit_status::usage;
        case OutputFile::Opened::in_use:
          platform::write_text(platform::standard_error,
                               "floodeval: the folder " + folder_ + " is in use by another run\n");
          return exit_status::usage;
      }
    }
    runs_file_.put(comparing() ? "deck,status,message,compare\r\n" : "deck,status,message\r\n");
    summary_file_.put(analysis::CsvExport::summary_header());

    progress_shown_ = platform::standard_error_is_terminal();
    started_ = std::chrono::steady_clock::now();
    // A signal ignored when the batch started (SIGINT in a background job
    // of a shell) stays ignored.
    for (int signal : {SIGINT, SIGTERM}) {
      if (std::signal(signal, on_interrupt) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
    // Where the system gives fewer threads than asked for (none in
    // WebAssembly without threads), fewer runs go on at once.
    std::vector<std::thread> helpers;
    try {
      for (int j = 1; j < jobs_; ++j) helpers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : helpers) t.join();
    return finish();
  }

 private:
  bool comparing() const { return !options_.compare_archive.empty(); }

  // The decks, their stems and outputs, and the archived reports, or the
  // usage error that stops the batch before it writes anything.
  std::string plan() {
    folder_ = options_.batch_folder;
    if (folder_.empty()) return "--batch needs the name of a folder (see 'floodeval --help')";
    if (options_.jobs.empty()) {
      jobs_ = platform::usable_processors();
    } else {
      const std::string& j = options_.jobs;
      if (j.empty() || j.size() > 4 || j.find_first_not_of("0123456789") != std::string::npos || std::stoi(j) < 1) {
        return "--jobs wants a number of runs from 1 to 9999, not '" + j + "'";
      }
      jobs_ = std::stoi(j);
    }
    for (const std::string& given : options_.files) {
      // Where no shell expanded a pattern (a Windows console), the
      // program does; a name that exists is taken as it stands.
      if (platform::is_pattern(given) && !platform::exists(given)) {
        const std::vector<std::string> found = platform::expand_pattern(given);
        if (found.empty()) return "no deck matches '" + given + "'";
        for (const std::string& deck : found) add_deck(deck);
      } else {
        add_deck(given);
      }
    }
    // Each folded stem, with the first deck of it.
    std::unordered_map<std::string, std::size_t> stems;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      const std::string& stem = runs_[i].stem;
      if (stem.empty()) return "the deck name '" + runs_[i].deck + "' has no file name to name its report after";
      const std::string key = folded(stem);
      if (!options_.csv_file.empty() && (key == "runs" || key == "summary")) {
        return "the deck " + runs_[i].deck + " would write its --csv file over " + in_folder(folder_, key + ".csv");
      }
      if (const auto [first, fresh] = stems.emplace(key, i); !fresh) {
        return "the decks " + runs_[first->second].deck + " and " + runs_[i].deck + " have the same stem '" + stem +
               "': their reports would be one file";
      }
    }
    if (comparing()) {
      if (platform::same_existing_file(options_.compare_archive, folder_)) {
        return "the archive " + options_.compare_archive + " is the folder " + folder_ +
               ": its reports would be replaced before they are compared";
      }
      const std::optional<std::vector<std::string>> names = platform::folder_names(options_.compare_archive);
      if (!names) return "cannot read the folder " + options_.compare_archive;
      // The archive's names under each key a deck's stem may match (the
      // name's stem, and the whole name), in the listing's order.
      std::unordered_map<std::string, std::vector<const std::string*>> archived;
      for (const std::string& name : *names) {
        const std::string by_stem = folded(deck_stem(name));
        const std::string whole = folded(name);
        archived[by_stem].push_back(&name);
        if (whole != by_stem) archived[whole].push_back(&name);
      }
      for (DeckRun& run : runs_) {
        const auto found = archived.find(folded(run.stem));
        if (found == archived.end()) continue;
        const std::vector<const std::string*>& matches = found->second;
        if (matches.size() > 1) {
          return "the archive has two reports for the deck " + run.deck + ": " +
                 in_folder(options_.compare_archive, *matches[0]) + " and " +
                 in_folder(options_.compare_archive, *matches[1]);
        }
        run.archived = in_folder(options_.compare_archive, *matches[0]);
      }
    }
    if (std::string error = clash_with_a_deck(); !error.empty()) return error;
    jobs_ = std::min<int>(jobs_, static_cast<int>(runs_.size()));
    return {};
  }

  // A file the batch writes, or holds while it runs, and how a message
  // names it.
  struct Written {
    std::string name;
    std::string shown;
  };

  // Those beside each deck's report.
  std::vector<Written> files_of(const DeckRun& d) const {
    std::vector<Written> files = {{spill_name(d), "the summary rows of " + d.deck}};
    const std::pair<const std::string*, const char*> exports[] = {
        {&options_.json_file, ".json"}, {&options_.csv_file, ".csv"}, {&options_.html_file, ".html"}};
    for (const auto& [option, extension] : exports) {
      if (!option->empty()) files.push_back(written(in_folder(folder_, d.stem + extension)));
    }
    if (comparing()) {
      files.push_back(written(listing_name(d)));
      files.push_back(partial_of(listing_name(d)));
    }
    return files;
  }
  static Written written(const std::string& name) { return {name, name}; }
  static Written partial_of(const std::string& name) { return {partial_name(name), "the partial file of " + name}; }
  std::string spill_name(const DeckRun& d) const { return partial_name(in_folder(folder_, d.stem + ".summary")); }
  std::string listing_name(const DeckRun& d) const { return in_folder(folder_, d.stem + ".compare.txt"); }

  // A file the batch writes may not be one of its decks, whatever names
  // reach it (links, a folder named twice, another letter case), as a
  // run's units may not be one file: a deck there now by what it is, one
  // not there yet by the full path it names. A deck's own report is left
  // to its run, which refuses it as the plain run would.
  std::string clash_with_a_deck() const {
    std::unordered_map<std::string, std::size_t> decks;  // by identity or full path
    const auto key = [](const std::string& name) -> std::optional<std::string> {
      if (const std::optional<platform::FileIdentity> identity = platform::identity_of(name)) {
        std::string bytes(reinterpret_cast<const char*>(&identity->device), sizeof identity->device);
        return "=" + bytes.append(identity->file.begin(), identity->file.end());
      }
      if (const std::optional<std::string> path = platform::full_path(name)) return "/" + folded(*path);
      return std::nullopt;
    };
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      if (const std::optional<std::string> k = key(runs_[i].deck)) decks.emplace(*k, i);
    }
    const auto clash = [&](const Written& file, std::optional<std::size_t> own) -> std::string {
      const std::optional<std::string> k = key(file.name);
      const auto found = k ? decks.find(*k) : decks.end();
      if (found == decks.end() || found->second == own) return {};
      return "the batch would write " + file.shown + " over the deck " + runs_[found->second].deck;
    };
    for (const char* table : {"runs.csv", "summary.csv"}) {
      const std::string file = in_folder(folder_, table);
      for (const Written& w : {written(file), partial_of(file)}) {
        if (std::string error = clash(w, std::nullopt); !error.empty()) return error;
      }
    }
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      if (std::string error = clash(written(runs_[i].report), i); !error.empty()) return error;
      for (const Written& w : files_of(runs_[i])) {
        if (std::string error = clash(w, std::nullopt); !error.empty()) return error;
      }
    }
    return {};
  }

  void add_deck(const std::string& deck) {
    DeckRun run;
    run.deck = deck;
    run.stem = deck_stem(deck);
    run.report = in_folder(folder_, run.stem + ".report");
    runs_.push_back(std::move(run));
  }

  void work() {
    for (;;) {
      if (interrupted.load()) return;
      const std::size_t i = next_.fetch_add(1);
      if (i >= runs_.size()) return;
      DeckRun& d = runs_[i];
      // Whatever one deck's run throws is that deck's failure; the other
      // decks go on.
      try {
        run_one(i);
        if (comparing()) compare(d);
      } catch (const std::bad_alloc&) {
        failed_to_run(d, "out of memory");
      } catch (const std::exception& e) {
        failed_to_run(d, std::string("internal error: ") + e.what());
      }
      const std::lock_guard<std::mutex> hold(lock_);
      runs_[i].done = true;
      ++done_;
      if (runs_[i].status != exit_status::success) ++failed_;
      write_finished();
      show_progress();
    }
  }

  static void failed_to_run(DeckRun& d, const std::string& why) {
    d.status = exit_status::error;
    d.message = why;
    d.errors += "floodeval: " + why + "\n";
  }

  // The deck as a plain run with the report's name after it runs it,
  // from the deck opened for reading only. A deck that cannot be opened,
  // or that is its own report (OUTDIR/<stem>.report given as the deck),
  // is left to the run to open, which refuses it as the plain run would,
  // before the report is cut.
  void run_one(std::size_t i) {
    DeckRun& d = runs_[i];
    analysis::RunRequest request;
    std::optional<platform::ReadOnlyFile> file(platform::ReadOnlyFile::open(d.deck));
    if (!file->ok() || platform::same_existing_file(d.deck, d.report)) file.reset();
    std::optional<DeckFile> deck;
    if (file) {
      request.deck_reader = &deck.emplace(*file);
      request.deck_label = d.deck;
      request.file_names = {d.report};
    } else {
      request.file_names = {d.deck, d.report};
    }
    Options named = options_;
    named.files = {d.deck, d.report};
    const auto name_export = [&](std::string& option, const char* extension) {
      if (!option.empty()) option = in_folder(folder_, d.stem + extension);
    };
    name_export(named.json_file, ".json");
    name_export(named.csv_file, ".csv");
    name_export(named.html_file, ".html");
    ExportFiles exports;
    if (const std::string error = exports.set_up(named, request); !error.empty()) {
      d.status = exit_status::error;
      d.message = error;
      d.errors = error + "\n";
      return;
    }
    {
      const std::lock_guard<std::mutex> hold(lock_);
      d.rows = std::make_unique<SummaryRows>(summary_file_, held_in_all_, summary_lost_, spill_name(d));
      if (written_ == i) d.rows->take_turn();
    }
    request.exports.push_back({analysis::ExportKind::csv_summary, d.rows.get(), d.deck});
    const analysis::RunResult result = analysis::run_deck(request);
    const std::vector<std::string> export_failures = exports.close();
    d.status = export_failures.empty() ? result.status : exit_status::error;
    d.errors = result.standard_error;
    d.message = result.internal_error ? "internal error: " + first_line(result.standard_error)
                                      : on_one_line(result.ending_text);
    for (const std::string& failure : export_failures) {
      d.message += "; " + failure;
      d.errors += "floodeval: " + failure + "\n";
    }
    if (result.internal_error && d.status == exit_status::success) d.status = exit_status::error;
  }

  // The listing of a report that differs goes to OUTDIR/<stem>.compare.txt
  // as it is made; one left there by an earlier batch is taken away
  // otherwise.
  void compare(DeckRun& d) {
    const std::string listing_file = listing_name(d);
    if (!d.archived) {
      d.compare = "missing";
      platform::remove_file(listing_file);
      return;
    }
    OutputFile listing;
    const bool ready = listing.create(listing_file) == OutputFile::Opened::ready;
    std::string error;
    const int status =
        compare_report_files(*d.archived, d.report, [&](std::string_view t) { listing.put(t); }, error);
    if (status == 0) {
      d.compare = "same";
      listing.abandon();
      if (!platform::remove_file(listing_file)) d.errors += "floodeval: cannot remove " + listing_file + "\n";
      return;
    }
    d.compare = "differs";
    if (status == 2) listing.put(error + "\n");
    if (!ready || !listing.close()) d.errors += "floodeval: cannot write " + listing_file + "\n";
  }

  // runs.csv and summary.csv take the decks in the order given, each as
  // soon as it and every deck before it are done: the rows written are
  // whole whenever the batch stops. The first deck not yet done then has
  // its turn in summary.csv.
  void write_finished() {
    while (written_ < runs_.size() && runs_[written_].done) {
      DeckRun& d = runs_[written_++];
      std::string row = analysis::csv_field(analysis::as_utf8(d.deck)) + "," + std::to_string(d.status) + "," +
                        analysis::csv_field(analysis::as_utf8(d.message));
      if (comparing()) row += "," + d.compare;
      runs_file_.put(row + "\r\n");
      d.rows.reset();
      if (written_ < runs_.size() && runs_[written_].rows) runs_[written_].rows->take_turn();
    }
  }

  void show_progress() {
    if (!progress_shown_) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double left = elapsed / static_cast<double>(done_) * static_cast<double>(runs_.size() - done_);
    const long seconds = static_cast<long>(left + 0.5);
    std::string line = "\rfloodeval: " + std::to_string(done_) + " of " + std::to_string(runs_.size()) +
                       " decks done, " + std::to_string(failed_) + " failed, about " + std::to_string(seconds / 60) +
                       ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) + " left ";
    progress_width_ = std::max(progress_width_, line.size());
    platform::write_text(platform::standard_error, line);
  }

  int finish() {
    if (progress_shown_ && progress_width_ > 0) {
      platform::write_text(platform::standard_error, "\r" + std::string(progress_width_, ' ') + "\r");
    }
    int status = exit_status::success;
    std::size_t same = 0, differ = 0, missing = 0;
    std::string errors;
    for (const DeckRun& d : runs_) {
      if (!d.done) continue;
      if (d.status != exit_status::success) status = exit_status::error;
      same += d.compare == "same";
      differ += d.compare == "differs";
      missing += d.compare == "missing";
      // Each line of a deck's messages is marked with the deck.
      for (std::size_t at = 0; at < d.errors.size();) {
        const std::size_t end = std::min(d.errors.find('\n', at), d.errors.size());
        const std::string line = d.errors.substr(at, end - at);
        if (!line.empty() && line != "\r") errors += d.deck + ": " + line + "\n";
        at = end + 1;
      }
    }
    if (summary_lost_) summary_file_.fail();
    // runs.csv last: it holds the folder until the end.
    for (OutputFile* file : {&summary_file_, &runs_file_}) {
      if (!file->close()) {
        errors += "floodeval: " + file->name() + " could not be written whole\n";
        status = exit_status::error;
      }
    }
    if (done_ < runs_.size()) {
      errors += "floodeval: interrupted: " + std::to_string(done_) + " of " + std::to_string(runs_.size()) +
                " decks were run (" + runs_file_.name() + " lists them)\n";
      status = exit_status::error;
    }
    platform::write_text(platform::standard_error, errors);
    std::string line = "floodeval: " + std::to_string(done_) + (done_ == 1 ? " deck: " : " decks: ") +
                       std::to_string(done_ - failed_) + " ran to the stop, " + std::to_string(failed_) + " failed";
    if (comparing()) {
      line += "; reports: " + std::to_string(same) + " same, " + std::to_string(differ) + " differ, " +
              std::to_string(missing) + " missing in the archive";
    }
    platform::write_text(platform::standard_output, line + " (" + runs_file_.name() + ")\n");
    return status;
  }

  const Options& options_;
  std::string folder_;
  int jobs_ = 1;
  std::vector<DeckRun> runs_;
  OutputFile runs_file_;
  OutputFile summary_file_;
  std::atomic<std::size_t> held_in_all_{0};  // summary rows held in memory
  std::atomic<bool> summary_lost_{false};
  std::atomic<std::size_t> next_{0};
  std::mutex lock_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::size_t written_ = 0;
  bool progress_shown_ = false;
  std::size_t progress_width_ = 0;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

std::string deck_stem(const std::string& deck) {
  const std::size_t cut = deck.find_last_of("/\\");
  std::string name = cut == std::string::npos ? deck : deck.substr(cut + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

int batch_command(const Options& options) { return Batch(options).go(); }

}  // namespace floodeval::app
