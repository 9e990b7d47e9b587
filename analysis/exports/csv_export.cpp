#include "analysis/exports/csv_export.h"

#include "analysis/exports/export_text.h"

namespace floodeval::analysis {
namespace {

// Quoted always, so that a title's commas, quotes and leading blanks
// survive every spreadsheet.
void quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

void real(std::string& out, float v) { append_real(out, v, ""); }

}  // namespace

void CsvExport::begin(const RunHeader&) {
  out_ += "case,title,years,sumbefore,sumresid,redpv,alpha,redtv\r\n";
}

void CsvExport::write_case(const CaseData& c, const CaseProgress& p) {
  // Only a case whose damage is computed has the table's values.
  if (!p.damage) return;
  const std::string title = as_utf8(title_text(c));
  const int levels = c.level_count();
  for (int k = 1; k <= levels || (k == 1 && levels == 0); ++k) {
    append_integer(out_, p.number);
    out_ += ',';
    quoted(out_, title);
    out_ += ',';
    if (levels > 0) append_integer(out_, c.YEARS(k));
    out_ += ',';
    real(out_, c.SUMBEFORE);
    out_ += ',';
    if (levels > 0) real(out_, c.SUMRESID(k));
    out_ += ',';
    if (levels > 0) real(out_, c.REDPV(k));
    out_ += ',';
    if (p.alpha) real(out_, c.ALPHA);
    out_ += ',';
    if (p.total_value && levels > 0) real(out_, c.REDTV(k));
    out_ += "\r\n";
  }
}

void CsvExport::end(int, std::string_view) {}

}  // namespace floodeval::analysis
