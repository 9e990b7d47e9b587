#include "analysis/exports/json_export.h"

#include "analysis/exports/export_text.h"

namespace floodeval::analysis {
namespace {

void real(std::string& out, float v) { append_real(out, v, "null"); }

void key(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += "\": ";
}

void real_item(std::string& out, std::string_view name, float v) {
  key(out, name);
  real(out, v);
}

template <class Value>
void list(std::string& out, int count, Value value) {
  out += '[';
  for (int k = 1; k <= count; ++k) {
    if (k > 1) out += ", ";
    value(k);
  }
  out += ']';
}

void real_list(std::string& out, std::string_view name, int count, const float* first) {
  key(out, name);
  list(out, count, [&](int k) { real(out, first[k - 1]); });
}

void point(std::string& out, const CaseData& c, int j, bool computed) {
  out += "{";
  real_item(out, "freq", c.FREQ(j));
  out += ", ";
  real_item(out, "dmg", c.DMG(j));
  if (computed) {
    out += ", ";
    real_item(out, "avgdmg", c.AVGDMG(j));
    out += ", ";
    real_item(out, "disfreq", c.DISFREQ(j));
    out += ", ";
    real_item(out, "before", c.BEFORE(j));
    out += ", ";
    real_list(out, "resid", c.level_count(), c.RESID_run(j));
  }
  out += '}';
}

void economics(std::string& out, const CaseData& c, const CaseProgress& p) {
  out += '{';
  if (p.economic_card) {
    real_item(out, "g", c.G);
    out += ", ";
    real_item(out, "i", c.I);
    out += ", \"n\": ";
    append_integer(out, c.N);
  }
  if (p.crf) {
    out += ", ";
    real_item(out, "crf", c.CRF);
    out += ",\n    \"years\": [";
    for (int n = 1; n <= p.years; ++n) {
      out += n > 1 ? ",\n     " : "\n     ";
      out += "{\"n\": ";
      append_integer(out, n);
      out += ", ";
      real_item(out, "grow", c.GROW(n));
      out += ", ";
      real_item(out, "disc", c.DISC(n));
      out += ", ";
      real_item(out, "ratio", c.RATIO(n));
      out += '}';
    }
    out += ']';
  }
  if (p.ratio_sum) {
    out += ",\n    ";
    real_item(out, "sumratio", c.SUMRATIO);
  }
  if (p.alpha) {
    out += ", ";
    real_item(out, "alpha", c.ALPHA);
  }
  if (p.total_value) {
    out += ", ";
    real_list(out, "redtv", c.level_count(), c.REDTV.first());
  }
  out += '}';
}

}  // namespace

void JsonExport::begin(const RunHeader& run) {
  out_ += "{\"program\": \"floodeval\", \"version\": ";
  append_json_string(out_, run.version);
  out_ += ", \"deck\": ";
  if (run.deck) {
    append_json_string(out_, as_utf8(*run.deck));
  } else {
    out_ += "null";
  }
  out_ += ", \"pvopt\": ";
  if (run.pvopt) {
    append_integer(out_, *run.pvopt);
  } else {
    out_ += "null";
  }
  economics_on_ = run.pvopt.value_or(0) != 0;
  out_ += ",\n \"cases\": [";
}

void JsonExport::write_case(const CaseData& c, const CaseProgress& p) {
  out_ += first_case_ ? "\n  {" : ",\n  {";
  first_case_ = false;
  key(out_, "title");
  append_json_string(out_, as_utf8(title_text(c)));
  out_ += ", ";
  key(out_, "years");
  list(out_, p.levels, [&](int k) { append_integer(out_, c.YEARS(k)); });
  out_ += ",\n   \"points\": [";
  for (int j = 1; j <= p.points; ++j) {
    out_ += j > 1 ? ",\n    " : "\n    ";
    point(out_, c, j, p.damage);
  }
  out_ += ']';
  if (p.damage) {
    out_ += ",\n   ";
    real_item(out_, "sumbefore", c.SUMBEFORE);
    out_ += ", ";
    real_list(out_, "sumresid", c.level_count(), c.SUMRESID.first());
    out_ += ", ";
    real_list(out_, "redpv", c.level_count(), c.REDPV.first());
    out_ += ",\n   \"economics\": ";
    if (economics_on_) {
      economics(out_, c, p);
    } else {
      out_ += "null";
    }
  }
  out_ += '}';
}

void JsonExport::end(int status, std::string_view text) {
  out_ += "],\n";
  out_ += " \"end\": {\"status\": ";
  append_integer(out_, status);
  out_ += ", \"text\": ";
  append_json_string(out_, as_utf8(text));
  out_ += "}}\n";
}

}  // namespace floodeval::analysis
