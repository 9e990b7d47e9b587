/*
 * Copies a case's values out of the case data into parallel columns, and hands those columns out
 * by name and type. add_case notes where each table ends before it appends, and the view it
 * returns finds the case's rows from those indexes and the counts in its progress. Within a table
 * the columns grow in step, one value each per row, so a single index addresses the same row in
 * each. A view holds indexes and outlasts later additions, but not clear; column pointers lead
 * straight into the storage and are to be fetched again after rows are added.
 */
#include "analysis/run_tables.h"

#include "analysis/deck_check.h"

namespace floodeval::analysis {

std::string_view title_text(const CaseData& c) {
  // The title is viewed as one run of characters from its first word to its last, so sizeof gives
  // the length. The view points into the case data and changes with the next title read; add_case
  // copies it.
  std::string_view all(c.TITLE[0].data(), sizeof c.TITLE);
  std::size_t end = all.find_last_not_of(' ');
  // A title of "DAM" and then blanks has its last non-blank at 2 and gives 3 characters; an
  // all-blank title finds none and gives an empty view.
  return all.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

const char* const* TextColumn::c_strings() {
  // Only offsets are kept while rows are added, because the bytes may move as they grow; the
  // pointers are made afresh at each call. Texts "ab" and "c" start at 0 and 3.
  pointers_.resize(starts_.size());
  for (std::size_t row = 0; row < starts_.size(); ++row) pointers_[row] = bytes_.data() + starts_[row];
  return pointers_.data();
}

CaseView RunTables::add_case(const CaseData& c, const CaseProgress& p) {
  CaseRows rows;
  const std::int32_t number = p.number;
  // What the damage computation stores is there only once it has run.
  const auto computed = [&](float v) { return p.damage ? v : not_stored; };

  // The table's size before the push is the index the new row will have; the same is done for each
  // table below.
  rows.case_row = cases.case_number.size();
  cases.case_number.push_back(number);
  cases.title.push_back(title_text(c));
  cases.sumbefore.push_back(computed(c.SUMBEFORE));
  cases.progress.push_back(p);

  rows.first_point = points.point.size();
  for (int j = 1; j <= p.points; ++j) {
    points.case_number.push_back(number);
    points.point.push_back(j);
    // The card itself gives freq and dmg, so they are present for each point counted, while the
    // other three wait for the damage computation.
    points.freq.push_back(c.FREQ(j));
    points.dmg.push_back(c.DMG(j));
    points.avgdmg.push_back(computed(c.AVGDMG(j)));
    points.disfreq.push_back(computed(c.DISFREQ(j)));
    points.before.push_back(computed(c.BEFORE(j)));
  }

  rows.first_level = levels.level.size();
  for (int k = 1; k <= p.levels; ++k) {
    levels.case_number.push_back(number);
    levels.level.push_back(k);
    levels.years.push_back(c.YEARS(k));
    levels.sumresid.push_back(computed(c.SUMRESID(k)));
    levels.redpv.push_back(computed(c.REDPV(k)));
    // The total value reduction has its own flag, as it is stored separately from the damage
    // results.
    levels.redtv.push_back(p.total_value ? c.REDTV(k) : not_stored);
  }

  // Rows run level by level within a point, so point j, level k lies at first_residual + (j - 1) *
  // levels + (k - 1): with 3 levels, point 2, level 3 is 5 rows on. CaseView::RESID_run counts on
  // this order.
  rows.first_residual = residuals.resid.size();
  for (int j = 1; j <= p.points; ++j) {
    const float* run = c.RESID_run(j);
    for (int k = 1; k <= p.levels; ++k) {
      residuals.case_number.push_back(number);
      residuals.point.push_back(j);
      residuals.level.push_back(k);
      residuals.resid.push_back(computed(run[k - 1]));
    }
  }

  // Without an economic card this index is that of the next row to be added, which is not this
  // case's; hence the view's economic values may be read only when the progress has the card.
  rows.economics_row = economics.case_number.size();
  if (p.economic_card) {
    economics.case_number.push_back(number);
    economics.g.push_back(c.G);
    economics.i.push_back(c.I);
    economics.n.push_back(c.N);
    // The card supplies g, i and n together, but these three results are stored one after another,
    // so a run that ended between them leaves NaN from there on.
    economics.crf.push_back(p.crf ? c.CRF : not_stored);
    economics.sumratio.push_back(p.ratio_sum ? c.SUMRATIO : not_stored);
    economics.alpha.push_back(p.alpha ? c.ALPHA : not_stored);
  }

  rows.first_year = years.n.size();
  for (int n = 1; n <= p.years; ++n) {
    years.case_number.push_back(number);
    years.n.push_back(n);
    years.grow.push_back(c.GROW(n));
    years.disc.push_back(c.DISC(n));
    years.ratio.push_back(c.RATIO(n));
  }
  return CaseView(*this, rows);
}

void RunTables::add_finding(const Finding& f) {
  findings.line.push_back(f.line);
  findings.column.push_back(f.column);
  findings.severity.push_back(severity_name(f.severity));
  findings.message.push_back(f.message);
}

namespace {

// Takes columns of differing element types and text columns in one call.
template <class... Vectors>
void clear_all(Vectors&... v) {
  (v.clear(), ...);
}

}  // namespace

void RunTables::clear() {
  // The progress goes with the visible columns: each_case walks by its length and would otherwise
  // read rows that are gone.
  clear_all(cases.case_number, cases.title, cases.sumbefore, cases.progress);
  clear_all(points.case_number, points.point, points.freq, points.dmg, points.avgdmg, points.disfreq, points.before);
  clear_all(levels.case_number, levels.level, levels.years, levels.sumresid, levels.redpv, levels.redtv);
  clear_all(residuals.case_number, residuals.point, residuals.level, residuals.resid);
  clear_all(economics.case_number, economics.g, economics.i, economics.n, economics.crf, economics.sumratio,
            economics.alpha);
  clear_all(years.case_number, years.n, years.grow, years.disc, years.ratio);
  clear_all(findings.line, findings.column, findings.severity, findings.message);
}

// One column's length stands for the table's, which holds because the columns are filled in step.
std::size_t RunTables::rows(TableKind table) const {
  switch (table) {
    case TableKind::cases: return cases.case_number.size();
    case TableKind::points: return points.case_number.size();
    case TableKind::levels: return levels.case_number.size();
    case TableKind::residuals: return residuals.case_number.size();
    case TableKind::economics: return economics.case_number.size();
    case TableKind::years: return years.case_number.size();
    case TableKind::findings: return findings.line.size();
  }
  return 0;
}

namespace {

ColumnView column(const char* name, const std::vector<std::int32_t>& v) { return {name, ColumnType::int32, v.data()}; }
ColumnView column(const char* name, const std::vector<float>& v) { return {name, ColumnType::float32, v.data()}; }
// Takes the column non-const, since asking for C strings rebuilds its pointer array.
ColumnView column(const char* name, TextColumn& v) { return {name, ColumnType::text, v.c_strings()}; }

}  // namespace

// The order in each list is the order the caller gets. A view carries no length, so it is to be
// paired with rows() for the same table.
std::vector<ColumnView> RunTables::columns(TableKind table) {
  switch (table) {
    case TableKind::cases:
      return {column("case", cases.case_number), column("title", cases.title), column("sumbefore", cases.sumbefore)};
    case TableKind::points:
      return {column("case", points.case_number), column("point", points.point), column("freq", points.freq),
              column("dmg", points.dmg),          column("avgdmg", points.avgdmg), column("disfreq", points.disfreq),
              column("before", points.before)};
    case TableKind::levels:
      return {column("case", levels.case_number), column("level", levels.level),   column("years", levels.years),
              column("sumresid", levels.sumresid), column("redpv", levels.redpv), column("redtv", levels.redtv)};
    case TableKind::residuals:
      return {column("case", residuals.case_number), column("point", residuals.point),
              column("level", residuals.level), column("resid", residuals.resid)};
    case TableKind::economics:
      return {column("case", economics.case_number), column("g", economics.g),
              column("i", economics.i),               column("n", economics.n),
              column("crf", economics.crf),           column("sumratio", economics.sumratio),
              column("alpha", economics.alpha)};
    case TableKind::years:
      return {column("case", years.case_number), column("n", years.n), column("grow", years.grow),
              column("disc", years.disc), column("ratio", years.ratio)};
    case TableKind::findings:
      return {column("line", findings.line), column("column", findings.column), column("severity", findings.severity),
              column("message", findings.message)};
  }
  return {};
}

}  // namespace floodeval::analysis
