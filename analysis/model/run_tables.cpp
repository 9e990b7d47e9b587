/*
 * Gathers what runs and checks produce into tables held column by column, and hands the columns
 * out as raw pointers with names and types. A case is added by copying the values its progress
 * record says were reached, with a marker standing in for values not yet computed. The case,
 * point, level and year numbers of the detail tables are not written then; they are filled in from
 * the saved progress records when columns are asked for. If level costs are set, each case also
 * gets worth columns, computed from the rows just added. Findings, batch rows and differences are
 * appended as they come. Clearing empties every table and restarts the numbering.
 */
#include "analysis/model/run_tables.h"

#include "analysis/batch/batch_row.h"
#include "analysis/compare/report_compare.h"
#include "analysis/check/deck_check.h"
#include "analysis/model/level_costs.h"

namespace floodeval::analysis {

// The title's elements are read as one run of bytes and cut after the last non-blank, so "DAM 1"
// followed by blanks gives five bytes and an all-blank title gives an empty view. The view points
// into the case data and goes stale when the next title is stored there.
std::string_view title_text(const CaseData& c) {
  std::string_view all(c.TITLE[0].data(), sizeof c.TITLE);
  std::size_t end = all.find_last_not_of(' ');
  return all.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// The texts are kept end to end in one buffer with the offset of each start. The pointers are
// rebuilt at each call because the buffer may have moved as texts were added. With no rows the
// result is still a usable pointer, to one empty string.
const char* const* TextColumn::c_strings() {
  static const char* const none[] = {""};
  pointers_.resize(starts_.size());
  for (std::size_t row = 0; row < starts_.size(); ++row) pointers_[row] = bytes_.data() + starts_[row];
  return pointers_.empty() ? none : pointers_.data();
}

// Appends one case to the case, point, level, residual, economic and year tables, and returns a
// view made of the tables and the row where the case begins in each. The counts in the progress
// record bound every copy: the case data are reused from case to case, so elements past the counts
// may belong to an earlier case.
CaseView RunTables::add_case(const CaseData& c, const CaseProgress& p) {
  CaseRows rows;
  const std::int32_t number = p.number;
  // What the damage computation stores is there only once it has run.
  const auto computed = [&](float v) { return p.damage ? v : not_stored; };
  const auto points_read = static_cast<std::size_t>(p.points);
  const auto levels_read = static_cast<std::size_t>(p.levels);

  // Each starting row is the column's size before anything is appended, so it is the index of the
  // first row this case is about to add.
  rows.case_row = cases.case_number.size();
  cases.case_number.push_back(number);
  cases.title.push_back(title_text(c));
  cases.sumbefore.push_back(computed(c.SUMBEFORE));
  cases.progress.push_back(p);

  rows.first_point = points.freq.size();
  {
    // Each column grows once by the whole count and is then filled through the returned pointer.
    // The pointers belong to different columns, so growing one does not disturb another.
    float* freq = points.freq.extend(points_read);
    float* dmg = points.dmg.extend(points_read);
    float* avgdmg = points.avgdmg.extend(points_read);
    float* disfreq = points.disfreq.extend(points_read);
    float* before = points.before.extend(points_read);
    // Case data are indexed from 1, table rows from 0; the moving pointers take care of the
    // difference.
    for (int j = 1; j <= p.points; ++j) {
      *freq++ = c.FREQ(j);
      *dmg++ = c.DMG(j);
      *avgdmg++ = computed(c.AVGDMG(j));
      *disfreq++ = computed(c.DISFREQ(j));
      *before++ = computed(c.BEFORE(j));
    }
  }

  rows.first_level = levels.years.size();
  {
    std::int32_t* years_of_level = levels.years.extend(levels_read);
    float* sumresid = levels.sumresid.extend(levels_read);
    float* redpv = levels.redpv.extend(levels_read);
    float* redtv = levels.redtv.extend(levels_read);
    for (int k = 1; k <= p.levels; ++k) {
      *years_of_level++ = c.YEARS(k);
      *sumresid++ = computed(c.SUMRESID(k));
      *redpv++ = computed(c.REDPV(k));
      *redtv++ = p.total_value ? c.REDTV(k) : not_stored;
    }
  }

  rows.first_residual = residuals.resid.size();
  {
    // The residuals lie point by point, with the levels running fastest: point j, level k is at
    // first_residual + (j - 1) * levels_read + (k - 1). With 2 levels read, point 3, level 1 is 4
    // rows after the first. The numbering of the rows relies on this same order.
    float* resid = residuals.resid.extend(points_read * levels_read);
    for (int j = 1; j <= p.points; ++j) {
      const float* run = c.RESID_run(j);
      for (int k = 1; k <= p.levels; ++k) *resid++ = computed(run[k - 1]);
    }
  }

  // Set even when the case has no economic card; the index then names the row the next case with a
  // card will get, so the progress record must be consulted before it is used.
  rows.economics_row = economics.g.size();
  // Only a case whose economic card was read gets a row here, so row numbers in this table can
  // fall behind those of the cases.
  if (p.economic_card) {
    economics.g.push_back(c.G);
    economics.i.push_back(c.I);
    economics.n.push_back(c.N);
    economics.crf.push_back(p.crf ? c.CRF : not_stored);
    // The sum builds up year by year; until it is complete the marker is stored, so a partial sum
    // does not pass for the final one.
    economics.sumratio.push_back(p.ratio_sum ? c.SUMRATIO : not_stored);
    economics.alpha.push_back(p.alpha ? c.ALPHA : not_stored);
  }

  rows.first_year = years.grow.size();
  {
    const auto count = static_cast<std::size_t>(p.years);
    float* grow = years.grow.extend(count);
    float* disc = years.disc.extend(count);
    float* ratio = years.ratio.extend(count);
    for (int n = 1; n <= p.years; ++n) {
      *grow++ = c.GROW(n);
      *disc++ = c.DISC(n);
      *ratio++ = c.RATIO(n);
    }
  }
  // The view is made only after the columns are filled, since the worth is computed by reading
  // this case's rows back through it.
  const CaseView view(*this, rows);
  if (costs != nullptr) add_worth(view);
  return view;
}

// The case's worth as the exports give it: known once its total values are.
void RunTables::add_worth(const CaseView& c) {
  const CaseProgress& p = c.progress();
  // Without total values the worth stays empty, but the rows below are still added, one for each
  // level read, to keep these columns as long as the other level columns. That holds only if costs
  // is set, or left null, for all the cases in the tables.
  const CaseWorth w = p.total_value ? case_worth(c, *costs) : CaseWorth{};
  const auto levels_read = static_cast<std::size_t>(p.levels);
  double* annual_cost = levels.annual_cost.extend(levels_read);
  double* net_benefit = levels.net_benefit.extend(levels_read);
  double* bcr = levels.bcr.extend(levels_read);
  for (std::size_t k = 0; k < levels_read; ++k) {
    // A level the worth has no entry for gets the default values, not a missing row.
    const LevelWorth l = k < w.levels.size() ? w.levels[k] : LevelWorth{};
    annual_cost[k] = l.annual_cost;
    net_benefit[k] = l.net_benefit;
    bcr[k] = l.bcr;
  }
  // Added under the same condition as the economic row itself, so the two stay in step; a case
  // with no best level gets the no_worth marker.
  if (p.economic_card) economics.best.push_back(w.best ? static_cast<double>(*w.best) : no_worth);
}

// Each row's case, point, level and year, from the cases' counts: the
// observer stores only what the run stored.
void RunTables::number_rows() {
  // Counts from 1 into `n` values.
  const auto count_from_one = [](std::int32_t* at, std::size_t n) {
    // The row at index 0 gets 1, matching the numbering of the points, levels and years in the
    // case data.
    for (std::size_t i = 0; i < n; ++i) at[i] = static_cast<std::int32_t>(i + 1);
  };
  // Each column at once to its full length.
  for (Column<std::int32_t>* numbers : {&points.case_number, &points.point}) numbers->reserve(points.freq.size());
  for (Column<std::int32_t>* numbers : {&levels.case_number, &levels.level}) numbers->reserve(levels.years.size());
  for (Column<std::int32_t>* numbers : {&residuals.case_number, &residuals.point, &residuals.level}) {
    numbers->reserve(residuals.resid.size());
  }
  economics.case_number.reserve(economics.g.size());
  for (Column<std::int32_t>* numbers : {&years.case_number, &years.n}) numbers->reserve(years.grow.size());
  // Goes on from the first case not yet numbered, so repeated calls add nothing twice and cases
  // added after a call are picked up by the next one.
  for (; numbered_cases_ < cases.progress.size(); ++numbered_cases_) {
    const CaseProgress& p = cases.progress[numbered_cases_];
    const std::int32_t number = p.number;
    const auto points_read = static_cast<std::size_t>(p.points);
    const auto levels_read = static_cast<std::size_t>(p.levels);
    const auto years_computed = static_cast<std::size_t>(p.years);
    std::fill_n(points.case_number.extend(points_read), points_read, number);
    count_from_one(points.point.extend(points_read), points_read);
    std::fill_n(levels.case_number.extend(levels_read), levels_read, number);
    count_from_one(levels.level.extend(levels_read), levels_read);
    std::fill_n(residuals.case_number.extend(points_read * levels_read), points_read * levels_read, number);
    std::int32_t* point = residuals.point.extend(points_read * levels_read);
    std::int32_t* level = residuals.level.extend(points_read * levels_read);
    // Repeats the order in which the residuals were stored. For 2 points and 3 levels the point
    // column reads 1 1 1 2 2 2 and the level column 1 2 3 1 2 3.
    for (std::size_t j = 1; j <= points_read; ++j) {
      std::fill_n(point, levels_read, static_cast<std::int32_t>(j));
      count_from_one(level, levels_read);
      point += levels_read;
      level += levels_read;
    }
    // The condition must match the one under which the economic row was added, or the case numbers
    // would slide against the values.
    if (p.economic_card) economics.case_number.push_back(number);
    std::fill_n(years.case_number.extend(years_computed), years_computed, number);
    count_from_one(years.n.extend(years_computed), years_computed);
  }
}

void RunTables::add_finding(const Finding& f) {
  findings.line.push_back(f.line);
  findings.column.push_back(f.column);
  findings.severity.push_back(severity_name(f.severity));
  findings.message.push_back(f.message);
}

void RunTables::add_batch_row(const BatchRow& row) {
  runs.deck.push_back(row.deck);
  runs.status.push_back(row.status);
  runs.message.push_back(row.message);
}

// The line column takes the old report's line and the new one goes to a column of its own. A
// difference without a distance in ulps is stored as NaN, which keeps the column the same length
// as the others.
void RunTables::add_difference(const Difference& d) {
  differences.line.push_back(d.old_line);
  differences.case_number.push_back(d.case_number);
  differences.row.push_back(d.row);
  differences.column.push_back(d.heading);
  differences.old_text.push_back(d.old_text);
  differences.new_text.push_back(d.new_text);
  differences.ulps.push_back(d.ulps ? static_cast<double>(*d.ulps) : std::numeric_limits<double>::quiet_NaN());
  differences.kind.push_back(difference_kind_name(d.kind));
  differences.new_line.push_back(d.new_line);
}

namespace {

template <class... Vectors>
void clear_all(Vectors&... v) {
  (v.clear(), ...);
}

}  // namespace

void RunTables::clear() {
  // Must go back to zero together with the progress records; otherwise the first cases added
  // afterwards would be taken as already numbered. The costs are left as they are, so later cases
  // are priced in the same way.
  numbered_cases_ = 0;
  pvopt.reset();
  clear_all(cases.case_number, cases.title, cases.sumbefore, cases.progress);
  clear_all(points.case_number, points.point, points.freq, points.dmg, points.avgdmg, points.disfreq, points.before);
  clear_all(levels.case_number, levels.level, levels.years, levels.sumresid, levels.redpv, levels.redtv,
            levels.annual_cost, levels.net_benefit, levels.bcr);
  clear_all(residuals.case_number, residuals.point, residuals.level, residuals.resid);
  clear_all(economics.case_number, economics.g, economics.i, economics.n, economics.crf, economics.sumratio,
            economics.alpha, economics.best);
  clear_all(years.case_number, years.n, years.grow, years.disc, years.ratio);
  clear_all(findings.line, findings.column, findings.severity, findings.message);
  clear_all(runs.deck, runs.status, runs.message);
  clear_all(differences.line, differences.case_number, differences.row, differences.column, differences.old_text,
            differences.new_text, differences.ulps, differences.kind, differences.new_line);
}

// Counts by a column that is filled as rows are added. The case_number columns of the detail
// tables would not do, as they lag behind until the rows are numbered.
std::size_t RunTables::rows(TableKind table) const {
  switch (table) {
    case TableKind::cases: return cases.sumbefore.size();
    case TableKind::points: return points.freq.size();
    case TableKind::levels: return levels.years.size();
    case TableKind::residuals: return residuals.resid.size();
    case TableKind::economics: return economics.g.size();
    case TableKind::years: return years.grow.size();
    case TableKind::findings: return findings.line.size();
    case TableKind::runs: return runs.status.size();
    case TableKind::differences: return differences.line.size();
  }
  return 0;
}

namespace {

// The overloads pick the type tag from the element type, so tag and pointer cannot disagree. A
// view holds a bare pointer into the column and is good only until that column grows or is
// cleared.
ColumnView column(const char* name, const Column<std::int32_t>& v) { return {name, ColumnType::int32, v.data()}; }
ColumnView column(const char* name, const Column<float>& v) { return {name, ColumnType::float32, v.data()}; }
// Takes the column as non-const because making the C strings rewrites its array of pointers.
ColumnView column(const char* name, TextColumn& v) { return {name, ColumnType::text, v.c_strings()}; }
ColumnView column(const char* name, const Column<std::int64_t>& v) { return {name, ColumnType::int64, v.data()}; }
ColumnView column(const char* name, const Column<double>& v) { return {name, ColumnType::float64, v.data()}; }

// The position of a name is what ties it to its data: unpriced_columns pairs n[0], n[1] and so on
// with the members by hand, so a change of order here needs the same change there.
constexpr const char* case_names[] = {"case", "title", "sumbefore"};
constexpr const char* point_names[] = {"case", "point", "freq", "dmg", "avgdmg", "disfreq", "before"};
constexpr const char* level_names[] = {"case", "level", "years", "sumresid", "redpv", "redtv"};
constexpr const char* residual_names[] = {"case", "point", "level", "resid"};
constexpr const char* economic_names[] = {"case", "g", "i", "n", "crf", "sumratio", "alpha"};
constexpr const char* year_names[] = {"case", "n", "grow", "disc", "ratio"};
constexpr const char* finding_names[] = {"line", "column", "severity", "message"};
constexpr const char* run_names[] = {"deck", "status", "message"};
constexpr const char* difference_names[] = {"line", "case", "row", "column", "old", "new", "ulps", "kind", "new_line"};
constexpr const char* priced_level_names[] = {"annual_cost", "net_benefit", "bcr"};
constexpr const char* priced_economic_names[] = {"best"};

}  // namespace

std::span<const char* const> column_names(TableKind table) {
  switch (table) {
    case TableKind::cases: return case_names;
    case TableKind::points: return point_names;
    case TableKind::levels: return level_names;
    case TableKind::residuals: return residual_names;
    case TableKind::economics: return economic_names;
    case TableKind::years: return year_names;
    case TableKind::findings: return finding_names;
    case TableKind::runs: return run_names;
    case TableKind::differences: return difference_names;
  }
  return {};
}

// Tables without worth columns give an empty span.
std::span<const char* const> priced_column_names(TableKind table) {
  switch (table) {
    case TableKind::levels: return priced_level_names;
    case TableKind::economics: return priced_economic_names;
    default: return {};
  }
}

// The worth columns come after the ordinary ones, so the positions of the ordinary columns are the
// same with and without costs.
std::vector<ColumnView> RunTables::columns(TableKind table) {
  std::vector<ColumnView> all = unpriced_columns(table);
  if (costs == nullptr) return all;
  const std::span<const char* const> n = priced_column_names(table);
  if (table == TableKind::levels) {
    all.insert(all.end(), {column(n[0], levels.annual_cost), column(n[1], levels.net_benefit),
                           column(n[2], levels.bcr)});
  } else if (table == TableKind::economics) {
    all.push_back(column(n[0], economics.best));
  }
  return all;
}

std::vector<ColumnView> RunTables::unpriced_columns(TableKind table) {
  // Has to come before any view is taken: it lengthens the number columns, which may move their
  // storage and leave earlier pointers dangling.
  number_rows();
  const std::span<const char* const> n = column_names(table);
  switch (table) {
    case TableKind::cases:
      return {column(n[0], cases.case_number), column(n[1], cases.title), column(n[2], cases.sumbefore)};
    case TableKind::points:
      return {column(n[0], points.case_number), column(n[1], points.point), column(n[2], points.freq),
              column(n[3], points.dmg),          column(n[4], points.avgdmg), column(n[5], points.disfreq),
              column(n[6], points.before)};
    case TableKind::levels:
      return {column(n[0], levels.case_number), column(n[1], levels.level),   column(n[2], levels.years),
              column(n[3], levels.sumresid),    column(n[4], levels.redpv),   column(n[5], levels.redtv)};
    case TableKind::residuals:
      return {column(n[0], residuals.case_number), column(n[1], residuals.point), column(n[2], residuals.level),
              column(n[3], residuals.resid)};
    case TableKind::economics:
      return {column(n[0], economics.case_number), column(n[1], economics.g),        column(n[2], economics.i),
              column(n[3], economics.n),           column(n[4], economics.crf),      column(n[5], economics.sumratio),
              column(n[6], economics.alpha)};
    case TableKind::years:
      return {column(n[0], years.case_number), column(n[1], years.n), column(n[2], years.grow),
              column(n[3], years.disc), column(n[4], years.ratio)};
    case TableKind::findings:
      return {column(n[0], findings.line), column(n[1], findings.column), column(n[2], findings.severity),
              column(n[3], findings.message)};
    case TableKind::runs: return {column(n[0], runs.deck), column(n[1], runs.status), column(n[2], runs.message)};
    case TableKind::differences:
      return {column(n[0], differences.line),     column(n[1], differences.case_number), column(n[2], differences.row),
              column(n[3], differences.column),   column(n[4], differences.old_text),    column(n[5], differences.new_text),
              column(n[6], differences.ulps),     column(n[7], differences.kind),        column(n[8], differences.new_line)};
  }
  return {};
}

}  // namespace floodeval::analysis
