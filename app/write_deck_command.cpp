#include "app/write_deck_command.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/check/deck_check.h"
#include "analysis/decks/deck_writer.h"
#include "analysis/decks/study_reader.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/read_only_file.h"
#include "recordio/unit_table.h"
#include "runtime/termination.h"

namespace floodeval::app {
namespace {

constexpr std::size_t findings_shown = 10;

int refuse(const std::string& text) {
  platform::write_text(platform::standard_error, text + "\n");
  return runtime::exit_status::usage;
}

// The study as it is read, piece by piece. An ordinary file can be read
// again from its start; a pipe cannot.
class StudyFile final : public analysis::StudyText {
 public:
  explicit StudyFile(const std::string& name) : name_(name), file_(platform::ReadOnlyFile::open(name)) {}

  // Of the first reading, the one the cases come from.
  bool ok() const { return file_.ok(); }
  const std::string& reason() const { return file_.reason(); }

  std::size_t read(char* buffer, std::size_t size) override {
    platform::ReadOnlyFile& from = again_ ? *again_ : file_;
    return from.ok() ? from.read(buffer, size).count : 0;
  }

  bool rewind() override {
    if (!file_.ok() || !file_.regular()) return false;
    again_.emplace(platform::ReadOnlyFile::open(name_));
    return again_->ok();
  }

 private:
  std::string name_;
  platform::ReadOnlyFile file_;
  std::optional<platform::ReadOnlyFile> again_;
};

analysis::DeckCase deck_case(const analysis::StudyCase& c) {
  return {c.title.data(), c.title.size(), c.points.data(), c.points.size(), c.years.data(), c.years.size(),
          c.has_economics, c.g, c.i, c.n};
}

// The deck punched from the study case by case, as the deck check reads
// it, each case's cards put in the deck's file on the way. The option
// card waits for PVOPT: where the study gives it only after its cases
// (or leaves it to them), the cases are held until the end.
class PunchedDeck final : public recordio::DeckReader {
 public:
  PunchedDeck(analysis::StudyCases& study, platform::OutputFile* out) : study_(study), out_(out) {}

  platform::ReadResult read(char* buffer, std::size_t size) override {
    std::size_t count = 0;
    while (count < size) {
      if (taken_ == pending_.size()) {
        pending_.clear();
        taken_ = 0;
        if (!punch_next()) break;
        continue;
      }
      const std::size_t n = std::min(size - count, pending_.size() - taken_);
      std::memcpy(buffer + count, pending_.data() + taken_, n);
      taken_ += n;
      count += n;
    }
    return {count, count < size, false};
  }

  // The rest of the study, once the check reads no more: its errors still
  // come first, and the deck is still written whole.
  void finish() {
    while (punch_next()) pending_.clear();
    taken_ = 0;
  }

  // The deck's fault, where it has one, in the study's words.
  std::optional<std::string> fault_text() const {
    if (!punch_ || !punch_->fault()) return std::nullopt;
    const analysis::StudyCase* faulted = punch_->fault()->case_number != 0 ? &faulted_ : nullptr;
    return analysis::study_fault_text(study_.json(), study_.pvopt_line(), faulted, *punch_->fault());
  }

  // What was held for a deck written straight into its file.
  const std::string& held() const { return held_bytes_; }

 private:
  analysis::StudyCases& study_;
  platform::OutputFile* out_;  // null when nothing is written
  std::optional<analysis::DeckPunch> punch_;
  analysis::StudyCase case_;
  analysis::StudyCase faulted_;
  std::vector<analysis::StudyCase> held_;  // cases read before PVOPT is known
  std::string pending_;                    // punched, not yet read by the check
  std::size_t taken_ = 0;
  std::string held_bytes_;
  bool ended_ = false;

  // The next case's cards (or, at the end, the END card) into pending_:
  // false when there are none to come.
  bool punch_next() {
    while (!ended_) {
      if (!study_.next(case_)) {
        ended_ = true;
        if (!study_.error().empty()) return false;
        if (!punch_) {
          punch_.emplace(*study_.pvopt());
          for (const analysis::StudyCase& c : held_) add(c);
          held_.clear();
        }
        punch_->end();
        return taken();
      }
      if (!punch_ && held_.empty() && study_.pvopt()) punch_.emplace(*study_.pvopt());
      if (!punch_) {
        held_.push_back(std::move(case_));
        continue;
      }
      add(case_);
      if (taken()) return true;
    }
    return false;
  }

  void add(const analysis::StudyCase& c) {
    if (punch_->fault()) return;
    if (!punch_->add(deck_case(c))) faulted_ = c;
  }

  // The punched cards, taken into the file and for the check.
  bool taken() {
    std::string& bytes = punch_->bytes();
    if (bytes.empty() || punch_->fault()) return false;
    if (out_ != nullptr && out_->straight()) {
      held_bytes_ += bytes;
    } else if (out_ != nullptr) {
      out_->put(bytes);
    }
    pending_.append(bytes);
    bytes.clear();
    return true;
  }
};

}  // namespace

int write_deck_command(const Options& options) {
  const std::string& study_name = options.write_deck_study;
  if (options.files.size() != 1 || !options.check_deck.empty() || !options.json_file.empty() ||
      !options.csv_file.empty() || !options.html_file.empty() || !options.xlsx_file.empty() ||
      !options.costs_file.empty()) {
    return refuse("floodeval: --write-deck takes a study and the name of the deck to write, and no other option "
                  "(see 'floodeval --help')");
  }
  const std::string& deck_name = options.files.front();
  if (study_name.empty() || deck_name.empty()) {
    return refuse("floodeval: --write-deck needs the names of a study and of a deck (see 'floodeval --help')");
  }
  StudyFile text(study_name);
  if (!text.ok()) return refuse("floodeval: cannot read " + study_name + ": " + text.reason());
  // The study is read and punched case by case into the deck's partial
  // file, which takes the deck's place only when everything was right; a
  // mistake anywhere abandons it, and the study's mistakes are told
  // before the deck's faults, and both before the deck's own troubles.
  const bool replaces_study = platform::same_existing_file(study_name, deck_name);
  platform::OutputFile out;
  std::optional<platform::OutputFile::Opened> opened;
  if (!replaces_study) opened = out.create(deck_name);
  const bool writing = opened == platform::OutputFile::Opened::ready;
  analysis::StudyCases study(text, study_name);
  PunchedDeck deck(study, writing ? &out : nullptr);
  // What the deck check finds in the values themselves (a frequency that
  // rises, a rate of 3.5), as the deck is punched: the first few of it.
  std::vector<analysis::Finding> findings;
  std::size_t found = 0;
  analysis::check_deck(deck, [&](const analysis::Finding& f) {
    if (findings.size() < findings_shown) findings.push_back(f);
    ++found;
  });
  deck.finish();
  std::optional<std::string> fault;
  if (!text.ok()) {
    fault = "floodeval: cannot read " + study_name + ": " + text.reason();
  } else if (!study.error().empty()) {
    fault = study_name + ":" + study.error();
  } else if (std::optional<std::string> punched = deck.fault_text()) {
    fault = study_name + ":" + *punched;
  } else if (replaces_study) {
    fault = "floodeval: the deck " + deck_name + " would replace the study it is written from";
  } else if (opened == platform::OutputFile::Opened::refused) {
    fault = "floodeval: cannot write " + deck_name;
  } else if (opened == platform::OutputFile::Opened::in_use) {
    fault = "floodeval: the deck " + deck_name + " is in use by another run";
  }
  if (fault) {
    if (writing) out.abandon();
    return refuse(*fault);
  }
  if (out.straight()) out.put(deck.held());
  if (!out.close()) return refuse("floodeval: cannot write " + deck_name);
  std::string shown;
  for (const analysis::Finding& f : findings) shown += analysis::finding_line(deck_name, f);
  if (found > findings_shown) {
    shown += "floodeval: the check finds " + std::to_string(found - findings_shown) + " more in " + deck_name +
             "; 'floodeval --check " + deck_name + "' shows them all\n";
  }
  platform::write_text(platform::standard_error, shown);
  return runtime::exit_status::success;
}

}  // namespace floodeval::app
