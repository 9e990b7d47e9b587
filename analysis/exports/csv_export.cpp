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

CsvExport::CsvExport() : room_(std::make_unique<CaseRoom>()) {}
CsvExport::~CsvExport() = default;

void CsvExport::begin(const RunHeader&) {
  out_ += "case,title,years,sumbefore,sumresid,redpv,alpha,redtv\r\n";
}

void CsvExport::write_case(const CaseData& c, const CaseProgress& p) {
  // Only a case whose damage is computed has the table's values.
  if (!p.damage) return;
  const std::string title = as_utf8(title_text(c));
  const int levels = c.level_count();
  char* const start = room_->data();
  Cursor out{start};
  for (int k = 1; k <= levels || (k == 1 && levels == 0); ++k) {
    out.integer(p.number);
    out.put(',');
    quoted(out, title);
    out.put(',');
    if (levels > 0) out.integer(c.YEARS(k));
    out.put(',');
    real(out, c.SUMBEFORE);
    out.put(',');
    if (levels > 0) real(out, c.SUMRESID(k));
    out.put(',');
    if (levels > 0) real(out, c.REDPV(k));
    out.put(',');
    if (p.alpha) real(out, c.ALPHA);
    out.put(',');
    if (p.total_value && levels > 0) real(out, c.REDTV(k));
    out.put("\r\n");
  }
  out_.append(start, static_cast<std::size_t>(out.at - start));
}

void CsvExport::end(int, std::string_view) {}

}  // namespace floodeval::analysis
