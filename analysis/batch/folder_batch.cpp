#include "analysis/batch/folder_batch.h"

#include <algorithm>
#include <exception>
#include <new>
#include <unordered_map>
#include <utility>

#include "analysis/compare/report_compare.h"
#include "analysis/exports/csv_export.h"
#include "analysis/exports/export_text.h"
#include "analysis/exports/workbook_export.h"
#include "analysis/exports/workbook_rows.h"
#include "floodeval/version.h"
#include "platform/file_patterns.h"
#include "platform/file_system.h"
#include "platform/read_only_file.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

namespace exit_status = runtime::exit_status;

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

const char* extension_of(ExportKind kind) {
  switch (kind) {
    case ExportKind::json: return ".json";
    case ExportKind::csv: return ".csv";
    case ExportKind::html: return ".html";
    default: return ".txt";
  }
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

// What a deck's rows of summary.csv (and of the workbook) may hold in
// memory while they wait for the decks before it, each deck's and all
// decks' together; the rest waits in a file of its own.
constexpr std::size_t most_held_per_deck = std::size_t{1} << 20;
constexpr std::size_t most_held_in_all = std::size_t{64} << 20;

}  // namespace

// One deck's rows of summary.csv, or its packed cases for the workbook,
// as its run makes them. Once every deck before it has been written (its
// turn), they go straight to `destination`; before that they are held, in
// memory up to the bounds above and past them in the file `spill_name`
// beside summary.csv. A row that could not be held is `lost` to the
// destination, whose file then keeps its old one.
class FolderBatch::SummaryRows final : public ExportSink {
 public:
  SummaryRows(ExportSink& destination, std::atomic<std::size_t>& held_in_all, std::atomic<bool>& lost,
              std::string spill_name)
      : summary_(destination), held_in_all_(held_in_all), lost_(lost), spill_name_(std::move(spill_name)) {}
  SummaryRows(const SummaryRows&) = delete;
  SummaryRows& operator=(const SummaryRows&) = delete;
  ~SummaryRows() override {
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

  ExportSink& summary_;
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

// The batch's workbook: each deck's packed cases unpacked into it at the
// deck's turn; at the end its bytes go to summary.xlsx.
class FolderBatch::WorkbookRows final : public ExportSink, public WorkbookRowsTarget {
 public:
  WorkbookRows(platform::OutputFile& file, const std::string& scratch)
      : file_(file), reader_(*this), book_(scratch, file_, std::string(floodeval::version)) {}
  void put(std::string_view bytes) override { reader_.put(bytes); }
  void begin_deck(std::string_view deck) override { book_.begin_deck(deck); }
  void write_case(const CaseView& c) override { book_.write_case(c); }
  // The Runs sheet from the decks' endings; the workbook made whole.
  void end(std::span<const DeckEnding> decks) {
    if (!reader_.whole()) file_.fail();
    book_.end(decks);
  }

 private:
  OutputFileSink file_;
  WorkbookRowsReader reader_;
  BatchWorkbook book_;
};

struct FolderBatch::Deck {
  BatchRow row;
  std::string stem;
  std::string report;
  std::optional<std::string> archived;  // ARCHIVE's report of the stem
  bool done = false;
  // From the start of its run until it is written: its rows of
  // summary.csv, and its cases for the workbook.
  std::unique_ptr<SummaryRows> rows;
  std::unique_ptr<SummaryRows> workbook_rows;
};

// A file the batch writes, or holds while it runs, and how a message
// names it.
struct FolderBatch::Written {
  std::string name;
  std::string shown;
};

FolderBatch::Written FolderBatch::written(const std::string& name) { return {name, name}; }

FolderBatch::FolderBatch(FolderBatchRequest request) : request_(std::move(request)) {}
FolderBatch::~FolderBatch() = default;

std::size_t FolderBatch::decks() const { return decks_.size(); }

bool FolderBatch::ran(std::size_t deck) const {
  const std::lock_guard<std::mutex> hold(lock_);
  return decks_[deck].done;
}

const BatchRow& FolderBatch::row(std::size_t deck) const { return decks_[deck].row; }

std::string FolderBatch::start() {
  if (std::string error = plan(); !error.empty()) return error;
  const std::string& folder = request_.folder;
  std::string reason;
  if (!platform::make_folder(folder, reason)) return "cannot make the folder " + folder + ": " + reason;
  // Each is written whole: while the batch runs it is held under its
  // partial name, which also keeps a second batch out of the folder.
  for (platform::OutputFile* file : {&runs_file_, &summary_file_}) {
    switch (file->create(in_folder(folder, file == &runs_file_ ? "runs.csv" : "summary.csv"))) {
      case platform::OutputFile::Opened::ready: break;
      case platform::OutputFile::Opened::refused: return "cannot create " + file->name();
      case platform::OutputFile::Opened::in_use: return "the folder " + folder + " is in use by another run";
    }
  }
  summary_rows_ = std::make_unique<OutputFileSink>(summary_file_);
  if (request_.workbook) {
    switch (workbook_file_.create(workbook_name())) {
      case platform::OutputFile::Opened::ready: break;
      case platform::OutputFile::Opened::refused: return "cannot create " + workbook_file_.name();
      case platform::OutputFile::Opened::in_use: return "the folder " + folder + " is in use by another run";
    }
    workbook_rows_ = std::make_unique<WorkbookRows>(workbook_file_, workbook_scratch_name(workbook_name()));
  }
  runs_file_.put(comparing() ? "deck,status,message,compare\r\n" : "deck,status,message\r\n");
  summary_file_.put(CsvExport::summary_header());
  return {};
}

std::string FolderBatch::plan() {
  const std::string& folder = request_.folder;
  if (folder.empty()) return "no folder to run the batch into";
  for (const std::string& given : request_.decks) {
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
  const auto csv = std::find_if(request_.exports.begin(), request_.exports.end(),
                                [](const ExportFileRequest& e) { return e.kind == ExportKind::csv; });
  // Each folded stem, with the first deck of it.
  std::unordered_map<std::string, std::size_t> stems;
  for (std::size_t i = 0; i < decks_.size(); ++i) {
    const std::string& stem = decks_[i].stem;
    const std::string& deck = decks_[i].row.deck;
    if (stem.empty()) return "the deck name '" + deck + "' has no file name to name its report after";
    const std::string key = folded(stem);
    if (csv != request_.exports.end() && (key == "runs" || key == "summary")) {
      return "the deck " + deck + " would write its " + csv->option + " file over " + in_folder(folder, key + ".csv");
    }
    if (const auto [first, fresh] = stems.emplace(key, i); !fresh) {
      return "the decks " + decks_[first->second].row.deck + " and " + deck + " have the same stem '" + stem +
             "': their reports would be one file";
    }
  }
  if (comparing()) {
    const std::string& archive = request_.archive;
    if (platform::same_existing_file(archive, folder)) {
      return "the archive " + archive + " is the folder " + folder +
             ": its reports would be replaced before they are compared";
    }
    const std::optional<std::vector<std::string>> names = platform::folder_names(archive);
    if (!names) return "cannot read the folder " + archive;
    // The archive's names under each key a deck's stem may match (the
    // name's stem, and the whole name), in the listing's order.
    std::unordered_map<std::string, std::vector<const std::string*>> archived;
    for (const std::string& name : *names) {
      const std::string by_stem = folded(deck_stem(name));
      const std::string whole = folded(name);
      archived[by_stem].push_back(&name);
      if (whole != by_stem) archived[whole].push_back(&name);
    }
    for (Deck& d : decks_) {
      const auto found = archived.find(folded(d.stem));
      if (found == archived.end()) continue;
      const std::vector<const std::string*>& matches = found->second;
      if (matches.size() > 1) {
        return "the archive has two reports for the deck " + d.row.deck + ": " + in_folder(archive, *matches[0]) +
               " and " + in_folder(archive, *matches[1]);
      }
      d.archived = in_folder(archive, *matches[0]);
    }
  }
  return clash_with_a_deck();
}

void FolderBatch::add_deck(const std::string& deck) {
  Deck d;
  d.row.deck = deck;
  d.stem = deck_stem(deck);
  d.report = in_folder(request_.folder, d.stem + ".report");
  decks_.push_back(std::move(d));
}

// Those beside each deck's report.
std::vector<FolderBatch::Written> FolderBatch::files_of(const Deck& d) const {
  std::vector<Written> files = {{spill_name(d), "the summary rows of " + d.row.deck}};
  if (request_.workbook) files.push_back({workbook_spill_name(d), "the workbook's rows of " + d.row.deck});
  for (const ExportFileRequest& e : request_.exports) {
    files.push_back(written(in_folder(request_.folder, d.stem + extension_of(e.kind))));
  }
  if (comparing()) {
    files.push_back(written(listing_name(d)));
    files.push_back({platform::partial_name(listing_name(d)), "the partial file of " + listing_name(d)});
  }
  return files;
}

std::string FolderBatch::spill_name(const Deck& d) const {
  return platform::partial_name(in_folder(request_.folder, d.stem + ".summary"));
}

std::string FolderBatch::workbook_spill_name(const Deck& d) const {
  return platform::partial_name(in_folder(request_.folder, d.stem + ".workbook"));
}

std::string FolderBatch::workbook_name() const { return in_folder(request_.folder, "summary.xlsx"); }

std::string FolderBatch::listing_name(const Deck& d) const {
  return in_folder(request_.folder, d.stem + ".compare.txt");
}

// A file the batch writes may not be one of its decks, whatever names
// reach it (links, a folder named twice, another letter case), as a
// run's units may not be one file: a deck there now by what it is, one
// not there yet by the full path it names. A deck's own report is left
// to its run, which refuses it as the plain run would.
std::string FolderBatch::clash_with_a_deck() const {
  std::unordered_map<std::string, std::size_t> decks;  // by identity or full path
  const auto key = [](const std::string& name) -> std::optional<std::string> {
    if (const std::optional<platform::FileIdentity> identity = platform::identity_of(name)) {
      std::string bytes(reinterpret_cast<const char*>(&identity->device), sizeof identity->device);
      return "=" + bytes.append(identity->file.begin(), identity->file.end());
    }
    if (const std::optional<std::string> path = platform::full_path(name)) return "/" + folded(*path);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < decks_.size(); ++i) {
    if (const std::optional<std::string> k = key(decks_[i].row.deck)) decks.emplace(*k, i);
  }
  const auto clash = [&](const Written& file, std::optional<std::size_t> own) -> std::string {
    const std::optional<std::string> k = key(file.name);
    const auto found = k ? decks.find(*k) : decks.end();
    if (found == decks.end() || found->second == own) return {};
    return "the batch would write " + file.shown + " over the deck " + decks_[found->second].row.deck;
  };
  for (const char* table : {"runs.csv", "summary.csv", "summary.xlsx"}) {
    const std::string file = in_folder(request_.folder, table);
    if (file == workbook_name() && !request_.workbook) continue;
    const std::string partial = platform::partial_name(file);
    for (const Written& w : {written(file), Written{partial, "the partial file of " + file}}) {
      if (std::string error = clash(w, std::nullopt); !error.empty()) return error;
    }
  }
  if (request_.workbook) {
    const std::string scratch = workbook_scratch_name(workbook_name());
    if (std::string error = clash({scratch, "the workbook's file of work " + scratch}, std::nullopt); !error.empty()) {
      return error;
    }
  }
  for (std::size_t i = 0; i < decks_.size(); ++i) {
    if (std::string error = clash(written(decks_[i].report), i); !error.empty()) return error;
    for (const Written& w : files_of(decks_[i])) {
      if (std::string error = clash(w, std::nullopt); !error.empty()) return error;
    }
  }
  return {};
}

std::optional<std::size_t> FolderBatch::run_next() {
  const std::size_t i = next_.fetch_add(1);
  if (i >= decks_.size()) return std::nullopt;
  Deck& d = decks_[i];
  // Whatever one deck's run throws is that deck's failure; the other
  // decks go on.
  try {
    run_one(i);
    if (comparing()) compare(d);
  } catch (const std::bad_alloc&) {
    fail_batch_row(d.row, "out of memory");
  } catch (const std::exception& e) {
    fail_batch_row(d.row, std::string("internal error: ") + e.what());
  }
  const std::lock_guard<std::mutex> hold(lock_);
  d.done = true;
  write_finished();
  return i;
}

// The deck as a plain run with the report's name after it runs it, from
// the deck opened for reading only. A deck that cannot be opened, or that
// is its own report (OUTDIR/<stem>.report given as the deck), is left to
// the run to open, which refuses it as the plain run would, before the
// report is cut.
void FolderBatch::run_one(std::size_t i) {
  Deck& d = decks_[i];
  const std::string& deck = d.row.deck;
  RunRequest request;
  std::optional<platform::ReadOnlyFile> file(platform::ReadOnlyFile::open(deck));
  if (!file->ok() || platform::same_existing_file(deck, d.report)) file.reset();
  std::optional<DeckFile> reader;
  if (file) {
    request.deck_reader = &reader.emplace(*file);
    request.deck_label = deck;
    request.file_names = {d.report};
  } else {
    request.file_names = {deck, d.report};
  }
  std::vector<ExportFileRequest> exports = request_.exports;
  for (ExportFileRequest& e : exports) e.file = in_folder(request_.folder, d.stem + extension_of(e.kind));
  ExportFiles export_files;
  if (const std::string error = export_files.set_up(exports, {deck, d.report}, request); !error.empty()) {
    d.row.status = exit_status::error;
    d.row.message = error;
    d.row.errors = error + "\n";
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(lock_);
    d.rows = std::make_unique<SummaryRows>(*summary_rows_, held_in_all_, summary_lost_, spill_name(d));
    if (workbook_rows_) {
      d.workbook_rows =
          std::make_unique<SummaryRows>(*workbook_rows_, held_in_all_, workbook_lost_, workbook_spill_name(d));
    }
    if (written_ == i) {
      d.rows->take_turn();
      if (d.workbook_rows) d.workbook_rows->take_turn();
    }
  }
  request.exports.push_back({ExportKind::csv_summary, d.rows.get(), deck});
  if (d.workbook_rows) request.exports.push_back({ExportKind::workbook_rows, d.workbook_rows.get(), deck});
  const RunResult result = run_deck(request);
  d.row = batch_row(deck, result, export_files.close());
}

// The listing of a report that differs goes to OUTDIR/<stem>.compare.txt
// as it is made; one left there by an earlier batch is taken away
// otherwise.
void FolderBatch::compare(Deck& d) {
  const std::string listing_file = listing_name(d);
  if (!d.archived) {
    d.row.compare = ArchiveComparison::missing;
    platform::remove_file(listing_file);
    return;
  }
  platform::OutputFile listing;
  const bool ready = listing.create(listing_file) == platform::OutputFile::Opened::ready;
  const std::string& old_name = *d.archived;
  const ComparedReports compared = compare_report_files(
      old_name, d.report, [&](const Difference& difference) { listing.put(listing_line(old_name, d.report, difference)); });
  if (compared.status == 0) {
    d.row.compare = ArchiveComparison::same;
    listing.abandon();
    if (!platform::remove_file(listing_file)) d.row.errors += "floodeval: cannot remove " + listing_file + "\n";
    return;
  }
  d.row.compare = ArchiveComparison::differs;
  listing.put(compared.status == runtime::exit_status::usage ? compared.error + "\n" : comparison_summary(old_name, d.report, compared.counts));
  if (!ready || !listing.close()) d.row.errors += "floodeval: cannot write " + listing_file + "\n";
}

// runs.csv and summary.csv take the decks in the order given, each as
// soon as it and every deck before it are done: the rows written are
// whole whenever the batch stops. The first deck not yet done then has
// its turn in summary.csv.
void FolderBatch::write_finished() {
  while (written_ < decks_.size() && decks_[written_].done) {
    Deck& d = decks_[written_++];
    const BatchRow& row = d.row;
    std::string line = csv_field(as_utf8(row.deck)) + "," + std::to_string(row.status) + "," +
                       csv_field(as_utf8(row.message));
    if (comparing()) line += "," + std::string(archive_comparison_name(row.compare));
    runs_file_.put(line + "\r\n");
    d.rows.reset();
    d.workbook_rows.reset();
    if (written_ < decks_.size()) {
      Deck& next = decks_[written_];
      if (next.rows) next.rows->take_turn();
      if (next.workbook_rows) next.workbook_rows->take_turn();
    }
  }
}

std::vector<std::string> FolderBatch::finish() {
  std::vector<std::string> not_whole;
  if (summary_lost_) summary_file_.fail();
  if (!summary_file_.close()) not_whole.push_back(summary_file_.name());
  if (workbook_rows_) {
    // The decks run, in order, as runs.csv lists them.
    std::vector<DeckEnding> endings;
    for (std::size_t i = 0; i < written_; ++i) {
      const BatchRow& row = decks_[i].row;
      endings.push_back({row.deck, row.status, row.message});
    }
    if (workbook_lost_) workbook_file_.fail();
    workbook_rows_->end(endings);
    workbook_rows_.reset();
    if (!workbook_file_.close()) not_whole.push_back(workbook_file_.name());
  }
  // runs.csv last: it holds the folder until the end.
  if (!runs_file_.close()) not_whole.push_back(runs_file_.name());
  return not_whole;
}

std::string deck_stem(const std::string& deck) {
  const std::size_t cut = deck.find_last_of("/\\");
  std::string name = cut == std::string::npos ? deck : deck.substr(cut + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace floodeval::analysis
