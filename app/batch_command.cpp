/*
 * Runs a batch of decks on several threads and turns the results into console messages and an exit
 * status. The options are checked and the number of threads settled first; then helper threads and
 * the calling thread take decks from one shared batch until none is left or a signal has come. The
 * counters behind the progress line are shared and change only under the mutex. Once every helper
 * is joined, the final tallies are counted afresh from the batch's rows.
 */
#include "app/batch_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/batch/folder_batch.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "runtime/termination.h"

namespace floodeval::app {
namespace {

namespace exit_status = runtime::exit_status;

// Set by SIGINT or SIGTERM: no deck starts after it; the runs under way
// finish. A second signal ends the process as the first would have.
std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int signal) {
  interrupted.store(true);
  // The default action comes back only for the signal that arrived: after a SIGINT, a first
  // SIGTERM still just sets the flag.
  std::signal(signal, SIG_DFL);
}

// The workbook asked for is the batch's own, OUTDIR/summary.xlsx; the
// other exports are each deck's.
analysis::FolderBatchRequest request_of(const Options& options) {
  analysis::FolderBatchRequest request{options.batch_folder, options.files, exports_asked(options),
                                       options.compare_archive};
  std::erase_if(request.exports, [&](const analysis::ExportFileRequest& e) {
    if (e.kind != analysis::ExportKind::workbook) return false;
    request.workbook = true;
    return true;
  });
  return request;
}

class BatchCommand {
 public:
  explicit BatchCommand(const Options& options)
      : options_(options),
        batch_(request_of(options)) {}

  int go() {
    if (const std::string error = start(); !error.empty()) {
      platform::write_text(platform::standard_error, "floodeval: " + error + "\n");
      return exit_status::usage;
    }
    progress_shown_ = platform::standard_error_is_terminal();
    started_ = std::chrono::steady_clock::now();
    // A signal ignored when the batch started (SIGINT in a background job
    // of a shell) stays ignored.
    for (int signal : {SIGINT, SIGTERM}) {
      // std::signal tells the earlier handler only by replacing it, so ours goes in first and
      // SIG_IGN is put back where it was found.
      if (std::signal(signal, on_interrupt) == SIG_IGN) std::signal(signal, SIG_IGN);
    }
    // Where the system gives fewer threads than asked for (none in
    // WebAssembly without threads), fewer runs go on at once.
    std::vector<std::thread> helpers;
    // The calling thread is one of the jobs, so 4 jobs make 3 helpers. When a thread cannot be
    // made, those already started stay in the vector and are joined below.
    try {
      for (int j = 1; j < jobs_; ++j) helpers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
    work();
    // finish() reads the rows and the progress width without the lock, so every helper must have
    // ended by then.
    for (std::thread& t : helpers) t.join();
    return finish();
  }

 private:
  // The options' own checks, then the batch's.
  std::string start() {
    if (options_.batch_folder.empty()) return "--batch needs the name of a folder (see 'floodeval --help')";
    if (options_.jobs.empty()) {
      jobs_ = platform::usable_processors();
    } else {
      const std::string& j = options_.jobs;
      // The order matters: at most four characters, all digits, keep std::stoi from throwing. "0"
      // fails the last test, while "0012" passes as 12.
      if (j.size() > 4 || j.find_first_not_of("0123456789") != std::string::npos || std::stoi(j) < 1) {
        return "--jobs wants a number of runs from 1 to 9999, not '" + j + "'";
      }
      jobs_ = std::stoi(j);
    }
    if (std::string error = batch_.start(); !error.empty()) return error;
    // No more threads than decks: 8 jobs for 3 decks become 3, two of them helpers.
    jobs_ = std::min<int>(jobs_, static_cast<int>(batch_.decks()));
    return {};
  }

  // The deck is run outside the lock, so that runs overlap; only the counting and the progress
  // line take turns. The flag is looked at between decks, never during one.
  void work() {
    while (!interrupted.load()) {
      const std::optional<std::size_t> i = batch_.run_next();
      if (!i) return;
      const std::lock_guard<std::mutex> hold(lock_);
      ++done_;
      if (batch_.row(*i).status != exit_status::success) ++failed_;
      show_progress();
    }
  }

  // Needs lock_ held and done_ already raised, which also keeps the division from zero. The time
  // left assumes the mean pace so far: 3 of 12 decks done in 60 s give 60 / 3 * 9 = 180 s, shown
  // as 3:00.
  void show_progress() {
    if (!progress_shown_) return;
    const std::size_t decks = batch_.decks();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double left = elapsed / static_cast<double>(done_) * static_cast<double>(decks - done_);
    const long seconds = static_cast<long>(left + 0.5);
    std::string line = "\rfloodeval: " + std::to_string(done_) + " of " + std::to_string(decks) +
                       " decks done, " + std::to_string(failed_) + " failed, about " + std::to_string(seconds / 60) +
                       ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) + " left ";
    // Kept for finish(), which blanks the widest line shown.
    progress_width_ = std::max(progress_width_, line.size());
    platform::write_text(platform::standard_error, line);
  }

  int finish() {
    if (progress_shown_ && progress_width_ > 0) {
      platform::write_text(platform::standard_error, "\r" + std::string(progress_width_, ' ') + "\r");
    }
    int status = exit_status::success;
    std::size_t done = 0, failed = 0, same = 0, differ = 0, missing = 0;
    std::string errors;
    for (std::size_t i = 0; i < batch_.decks(); ++i) {
      // A deck that never ran is left out of every tally, and done falling short of the deck count
      // is what reveals an interruption below.
      if (!batch_.ran(i)) continue;
      const analysis::BatchRow& row = batch_.row(i);
      ++done;
      if (row.status != exit_status::success) {
        status = exit_status::error;
        ++failed;
      }
      same += row.compare == analysis::ArchiveComparison::same;
      differ += row.compare == analysis::ArchiveComparison::differs;
      missing += row.compare == analysis::ArchiveComparison::missing;
      // Each line of a deck's messages is marked with the deck.
      for (std::size_t at = 0; at < row.errors.size();) {
        // The min turns a missing last newline into the end of the text: for "a\nb", the second
        // pass finds end 3, takes "b" and leaves at 4, which ends the loop.
        const std::size_t end = std::min(row.errors.find('\n', at), row.errors.size());
        const std::string line = row.errors.substr(at, end - at);
        if (!line.empty() && line != "\r") errors += row.deck + ": " + line + "\n";
        at = end + 1;
      }
    }
    // A file that could not be written makes the status an error even when every deck succeeded.
    for (const std::string& file : batch_.finish()) {
      errors += "floodeval: " + file + " could not be written whole\n";
      status = exit_status::error;
    }
    if (done < batch_.decks()) {
      errors += "floodeval: interrupted: " + std::to_string(done) + " of " + std::to_string(batch_.decks()) +
                " decks were run (" + batch_.runs_file() + " lists them)\n";
      status = exit_status::error;
    }
    platform::write_text(platform::standard_error, errors);
    std::string line = "floodeval: " + analysis::batch_outcome(done, failed);
    if (batch_.comparing()) {
      line += "; reports: " + std::to_string(same) + " same, " + std::to_string(differ) + " differ, " +
              std::to_string(missing) + " missing in the archive";
    }
    platform::write_text(platform::standard_output, line + " (" + batch_.runs_file() + ")\n");
    return status;
  }

  // Held by reference, so the options must outlive this object.
  const Options& options_;
  analysis::FolderBatch batch_;
  int jobs_ = 1;
  std::mutex lock_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  bool progress_shown_ = false;
  std::size_t progress_width_ = 0;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

int batch_command(const Options& options) { return BatchCommand(options).go(); }

}  // namespace floodeval::app
