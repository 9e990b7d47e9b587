// The run's results as tables of columns: a row for every case begun and
// for every point, level, residual, economic card and year it reached,
// each real the single the run stored, NaN where the run had not stored it
// when it ended; the check's findings, a batch's rows and a comparison's
// differences. Every face reads these tables: the exports, the C
// interface and whoever stands on it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "analysis/model/case_data.h"

namespace floodeval::analysis {

struct BatchRow;
struct Difference;
struct Finding;
class LevelCosts;

// How far a case got: what of it is stored. A case that ended normally
// has `complete` set and every item of its kind.
struct CaseProgress {
  int number = 0;  // 1 for the first case of the deck
  int points = 0;  // point cards read
  int levels = 0;  // level cards read
  bool damage = false;
  bool economic_card = false;
  bool crf = false;
  int years = 0;  // year rows computed
  bool ratio_sum = false;
  bool alpha = false;
  bool total_value = false;
  bool complete = false;
};

// A real the run had not stored.
inline constexpr float not_stored = std::numeric_limits<float>::quiet_NaN();

// The 80 title characters with the trailing blanks removed.
std::string_view title_text(const CaseData& c);

// The values of one column. Room for a case's rows is made at once and
// filled with no check per value; the block grows by realloc, which may
// extend a large block where it lies instead of copying it.
template <class T>
class Column {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Column() = default;
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  ~Column() { std::free(values_); }

  // Room for `n` more values at the end, to be set by the caller.
  T* extend(std::size_t n) {
    if (size_ + n > capacity_) grow(size_ + n);
    T* at = values_ + size_;
    size_ += n;
    return at;
  }
  void push_back(T v) { *extend(1) = v; }
  // Room for `n` values in all, so that extending up to them moves nothing.
  void reserve(std::size_t n) {
    if (n > capacity_) grow(n);
  }
  std::size_t size() const { return size_; }
  // Never null, so that a caller may take an empty column as an array.
  const T* data() const {
    static const T none{};
    return values_ != nullptr ? values_ : &none;
  }
  const T& operator[](std::size_t i) const { return values_[i]; }
  void clear() { size_ = 0; }

 private:
  void grow(std::size_t needed) {
    const std::size_t capacity = std::max({needed, 2 * capacity_, std::size_t{256}});
    void* moved = std::realloc(values_, capacity * sizeof(T));
    if (moved == nullptr) throw std::bad_alloc();
    values_ = static_cast<T*>(moved);
    capacity_ = capacity;
  }

  T* values_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Texts one after another, each followed by a NUL byte, so that a caller
// in C can take each as a string (a NUL inside a text ends it there).
class TextColumn {
 public:
  void push_back(std::string_view text) {
    starts_.push_back(bytes_.size());
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  std::string_view operator[](std::size_t row) const {
    const std::size_t end = row + 1 < starts_.size() ? starts_[row + 1] : bytes_.size();
    return std::string_view(bytes_).substr(starts_[row], end - starts_[row] - 1);
  }
  std::size_t size() const { return starts_.size(); }
  void clear() {
    bytes_.clear();
    starts_.clear();
    pointers_.clear();
  }
  // Each row's text as a C string, never null; valid until a row is
  // added or the column cleared.
  const char* const* c_strings();

 private:
  std::string bytes_;
  std::vector<std::size_t> starts_;
  std::vector<const char*> pointers_;
};

// `case` is case_number in each table. The observer stores what the run
// stored; the numbers that place each row (its case, but in the cases'
// own table, and its point, level or year) are laid out from the cases'
// counts when the columns are asked for.
struct CaseTable {
  Column<std::int32_t> case_number;
  TextColumn title;
  Column<float> sumbefore;
  Column<CaseProgress> progress;  // not a column: what the exports ask
};

struct PointTable {
  Column<std::int32_t> case_number, point;
  Column<float> freq, dmg, avgdmg, disfreq, before;
};

// A priced run's levels also carry their worth (LevelWorth), NaN for a
// level no row prices or whose total value the run had not stored.
struct LevelTable {
  Column<std::int32_t> case_number, level, years;
  Column<float> sumresid, redpv, redtv;
  Column<double> annual_cost, net_benefit, bcr;
};

// RESID(K,J): the rows of a point are its levels in order.
struct ResidualTable {
  Column<std::int32_t> case_number, point, level;
  Column<float> resid;
};

// One row for each case whose economic card was read. A priced run's rows
// also carry the case's best return period, NaN where it has none.
struct EconomicTable {
  Column<std::int32_t> case_number;
  Column<float> g, i;
  Column<std::int32_t> n;
  Column<float> crf, sumratio, alpha;
  Column<double> best;
};

struct YearTable {
  Column<std::int32_t> case_number, n;
  Column<float> grow, disc, ratio;
};

struct FindingTable {
  Column<std::int32_t> line, column;
  TextColumn severity;  // "error", "warning" or "note"
  TextColumn message;
};

// A deck's row of a batch.
struct BatchRowTable {
  TextColumn deck;
  Column<std::int32_t> status;
  TextColumn message;
};

// A comparison's differences, in the order found. `line` is OLD's line
// and `new_line` NEW's, 0 for the report a record is not in; `ulps` is
// NaN where there is no count.
struct DifferenceTable {
  Column<std::int64_t> line;
  Column<std::int32_t> case_number;
  TextColumn row, column, old_text, new_text;
  Column<double> ulps;
  TextColumn kind;
  Column<std::int64_t> new_line;
};

enum class TableKind { cases = 1, points, levels, residuals, economics, years, findings, runs, differences };
enum class ColumnType { int32 = 1, float32 = 2, text = 3, int64 = 4, float64 = 5 };

// One column as a caller in C reads it: int32: std::int32_t[rows];
// float32: float[rows]; text: const char*[rows]; int64: std::int64_t[rows];
// float64: double[rows].
struct ColumnView {
  const char* name;  // the JSON export's name for the value
  ColumnType type;
  const void* values;
};

// The names of a table's columns in their order: the JSON export's names
// for the values. Empty for a table that is not one. A priced run's levels
// and economics tables have the priced names after these.
std::span<const char* const> column_names(TableKind table);
std::span<const char* const> priced_column_names(TableKind table);

class CaseView;

// Where one case's rows begin in each table; its counts are its progress.
struct CaseRows {
  std::size_t case_row = 0;
  std::size_t first_point = 0;
  std::size_t first_level = 0;
  std::size_t first_residual = 0;
  std::size_t economics_row = 0;  // when the economic card was read
  std::size_t first_year = 0;
};

class RunTables {
 public:
  CaseTable cases;
  PointTable points;
  LevelTable levels;
  ResidualTable residuals;
  EconomicTable economics;
  YearTable years;
  FindingTable findings;
  BatchRowTable runs;
  DifferenceTable differences;
  // The option card's PVOPT, once the run has read it.
  std::optional<std::int32_t> pvopt;
  // What the levels cost (outlives the tables): when set, each case added
  // gets its worth in the levels and economics tables, and those tables
  // have the priced columns.
  const LevelCosts* costs = nullptr;

  // The rows of a case as far as it got, its values taken from the case
  // data as they stand; the view reads them back.
  CaseView add_case(const CaseData& c, const CaseProgress& progress);
  void add_finding(const Finding& finding);
  void add_batch_row(const BatchRow& row);
  void add_difference(const Difference& difference);
  // Every row gone; the room stays for the next.
  void clear();

  std::size_t rows(TableKind table) const;
  // The columns of a table in their order; empty for a table that is not
  // one. The rows' numbers (case, point, level, n) and the texts are laid
  // out here: a later row invalidates them.
  std::vector<ColumnView> columns(TableKind table);

  // Calls `f` with each case's view, in the order the cases were added.
  template <class F>
  void each_case(F&& f) const;

 private:
  void add_worth(const CaseView& c);
  std::vector<ColumnView> unpriced_columns(TableKind table);
  void number_rows();
  std::size_t numbered_cases_ = 0;
};

// One case in the tables, read with the names of the case data: arrays
// from 1, as the computations are written.
class CaseView {
 public:
  CaseView(const RunTables& tables, const CaseRows& rows) : t_(&tables), r_(rows) {}

  const CaseProgress& progress() const { return t_->cases.progress[r_.case_row]; }
  int number() const { return progress().number; }
  std::string_view title() const { return t_->cases.title[r_.case_row]; }
  // Points and levels read; the residuals of a point are `levels()` long.
  int points() const { return progress().points; }
  int levels() const { return progress().levels; }

  float FREQ(int j) const { return t_->points.freq[point(j)]; }
  float DMG(int j) const { return t_->points.dmg[point(j)]; }
  float AVGDMG(int j) const { return t_->points.avgdmg[point(j)]; }
  float DISFREQ(int j) const { return t_->points.disfreq[point(j)]; }
  float BEFORE(int j) const { return t_->points.before[point(j)]; }
  const float* RESID_run(int j) const {
    return t_->residuals.resid.data() + r_.first_residual + static_cast<std::size_t>((j - 1) * levels());
  }
  float SUMBEFORE() const { return t_->cases.sumbefore[r_.case_row]; }

  std::int32_t YEARS(int k) const { return t_->levels.years[level(k)]; }
  float SUMRESID(int k) const { return t_->levels.sumresid[level(k)]; }
  float REDPV(int k) const { return t_->levels.redpv[level(k)]; }
  float REDTV(int k) const { return t_->levels.redtv[level(k)]; }
  // The first of a run of levels() values.
  const float* SUMRESID_run() const { return t_->levels.sumresid.data() + r_.first_level; }
  const float* REDPV_run() const { return t_->levels.redpv.data() + r_.first_level; }
  const float* REDTV_run() const { return t_->levels.redtv.data() + r_.first_level; }

  // The economic card's row: only when progress().economic_card.
  float G() const { return t_->economics.g[r_.economics_row]; }
  float I() const { return t_->economics.i[r_.economics_row]; }
  std::int32_t N() const { return t_->economics.n[r_.economics_row]; }
  float CRF() const { return t_->economics.crf[r_.economics_row]; }
  float SUMRATIO() const { return t_->economics.sumratio[r_.economics_row]; }
  float ALPHA() const { return t_->economics.alpha[r_.economics_row]; }

  float GROW(int n) const { return t_->years.grow[year(n)]; }
  float DISC(int n) const { return t_->years.disc[year(n)]; }
  float RATIO(int n) const { return t_->years.ratio[year(n)]; }

 private:
  std::size_t point(int j) const { return r_.first_point + static_cast<std::size_t>(j - 1); }
  std::size_t level(int k) const { return r_.first_level + static_cast<std::size_t>(k - 1); }
  std::size_t year(int n) const { return r_.first_year + static_cast<std::size_t>(n - 1); }

  const RunTables* t_;
  CaseRows r_;
};

template <class F>
void RunTables::each_case(F&& f) const {
  CaseRows r;
  for (std::size_t i = 0; i < cases.progress.size(); ++i) {
    const CaseProgress& p = cases.progress[i];
    r.case_row = i;
    f(CaseView(*this, r));
    const auto points_read = static_cast<std::size_t>(p.points);
    const auto levels_read = static_cast<std::size_t>(p.levels);
    r.first_point += points_read;
    r.first_level += levels_read;
    r.first_residual += points_read * levels_read;
    r.economics_row += p.economic_card ? 1 : 0;
    r.first_year += static_cast<std::size_t>(p.years);
  }
}

}  // namespace floodeval::analysis
