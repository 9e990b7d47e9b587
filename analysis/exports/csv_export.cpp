#include "analysis/exports/csv_export.h"

#include "analysis/exports/export_text.h"

namespace floodeval::analysis {
namespace {

// Quoted always, so that a title's commas, quotes and leading blanks
// survive every spreadsheet.
void quoted(Cursor& out, std::string_view text) {
  out.put('"');
  for (char ch : text) {
    if (ch == '"') out.put('"');
    out.put(ch);
  }
  out.put('"');
}

void real(Cursor& out, float v) { out.real(v, ""); }

}  // namespace

std::string csv_field(std::string_view text) {
  std::string field(2 * text.size() + 2, '\0');
  Cursor out{field.data()};
  quoted(out, text);
  field.resize(static_cast<std::size_t>(out.at - field.data()));
  return field;
}

CsvExport::CsvExport() : room_(std::make_unique<CaseRoom>()) {}
CsvExport::CsvExport(CsvSummary summary) : CsvExport() {
  deck_field_ = csv_field(as_utf8(summary.deck)) + ',';
  summary_ = true;
}
CsvExport::~CsvExport() = default;

std::string_view CsvExport::summary_header() {
  return "deck,case,title,years,sumbefore,sumresid,redpv,alpha,redtv,g,i,n\r\n";
}

void CsvExport::begin(const RunHeader& run) {
  if (summary_) return;
  // The costs' columns only with costs, so that a table without is as it was.
  costs_ = run.costs;
  out_ += costs_ != nullptr ? "case,title,years,sumbefore,sumresid,redpv,alpha,redtv,annual_cost,net_benefit,bcr,best\r\n"
                            : "case,title,years,sumbefore,sumresid,redpv,alpha,redtv\r\n";
}

void CsvExport::write_case(const CaseView& c) {
  const CaseProgress& p = c.progress();
  // Only a case whose damage is computed has the table's values.
  if (!p.damage) return;
  const std::string title = as_utf8(c.title());
  const int levels = c.levels();
  const bool worth_known = costs_ != nullptr && p.total_value;
  const CaseWorth worth = worth_known ? case_worth(c, *costs_) : CaseWorth{};
  char* const start = room_->data();
  Cursor out{start};
  // A deck's name has no bound that the room allows for: a summary's rows
  // are handed on one at a time, each after the name.
  char* row = start;
  const auto row_done = [&] {
    if (!summary_) return;
    out_ += deck_field_;
    out_.append(row, static_cast<std::size_t>(out.at - row));
    out.at = row;
  };
  for (int k = 1; k <= levels || (k == 1 && levels == 0); ++k) {
    out.integer(p.number);
    out.put(',');
    quoted(out, title);
    out.put(',');
    if (levels > 0) out.integer(c.YEARS(k));
    out.put(',');
    real(out, c.SUMBEFORE());
    out.put(',');
    if (levels > 0) real(out, c.SUMRESID(k));
    out.put(',');
    if (levels > 0) real(out, c.REDPV(k));
    out.put(',');
    if (p.alpha) real(out, c.ALPHA());
    out.put(',');
    if (p.total_value && levels > 0) real(out, c.REDTV(k));
    if (costs_ != nullptr) {
      const LevelWorth none;
      const LevelWorth& w = worth_known && levels > 0 ? worth.levels[static_cast<std::size_t>(k - 1)] : none;
      for (const double v : {w.annual_cost, w.net_benefit, w.bcr}) {
        out.put(',');
        out.decimal(v, "");
      }
      out.put(',');
      if (worth.best) out.integer(*worth.best);
    }
    if (summary_) {
      out.put(',');
      if (p.economic_card) real(out, c.G());
      out.put(',');
      if (p.economic_card) real(out, c.I());
      out.put(',');
      if (p.economic_card) out.integer(c.N());
    }
    out.put("\r\n");
    row_done();
  }
  if (!summary_) out_.append(start, static_cast<std::size_t>(out.at - start));
}

void CsvExport::end(int, std::string_view) {}

}  // namespace floodeval::analysis
