/*
 * Builds the run's JSON text by hand in out_. begin() opens the document and the "cases" array,
 * write_case() adds one object for the case it is given, and end() closes the array and the
 * document, so the calls must come in that order. A case is first formed through a Cursor in the
 * buffer of room_ and then appended to out_ in one piece. CaseProgress decides which keys a case
 * gets, so one cut short has fewer of them.
 */
#include "analysis/exports/json_export.h"

#include <memory>

#include "analysis/exports/export_text.h"

namespace floodeval::analysis {
namespace {

// `"name": ` with its value; `first` leaves out the ", " before it.
template <std::size_t n>
void real_item(Cursor& out, const char (&name)[n], float v, bool first = false) {
  if (!first) out.put(", ");
  out.put('"');
  out.put(name);
  out.put("\": ");
  out.real(v, "null");
}

// The key starts with a comma, so the list must follow another item of the same object. `first`
// points at `count` floats in a row; a count of 0 gives an empty array.
template <std::size_t n>
void real_list(Cursor& out, const char (&name)[n], int count, const float* first) {
  out.put(", \"");
  out.put(name);
  out.put("\": [");
  for (int k = 0; k < count; ++k) {
    if (k > 0) out.put(", ");
    out.real(first[k], "null");
  }
  out.put(']');
}

void point(Cursor& out, const CaseView& c, int j, bool computed) {
  out.put('{');
  real_item(out, "freq", c.FREQ(j), true);
  real_item(out, "dmg", c.DMG(j));
  // Before the damage step is stored, a point has its two read values and none of the computed
  // ones.
  if (computed) {
    real_item(out, "avgdmg", c.AVGDMG(j));
    real_item(out, "disfreq", c.DISFREQ(j));
    real_item(out, "before", c.BEFORE(j));
    real_list(out, "resid", c.levels(), c.RESID_run(j));
  }
  out.put('}');
}

// `"name": [...]` of each level's value, after `before`.
template <std::size_t n>
void worth_list(Cursor& out, std::string_view before, const char (&name)[n], const CaseWorth& w, int levels,
                double LevelWorth::*value) {
  out.put(before);
  out.put('"');
  out.put(name);
  out.put("\": [");
  for (int k = 0; k < levels; ++k) {
    if (k > 0) out.put(", ");
    // The levels' worth is indexed from 0, so level 1 is at 0.
    out.decimal(w.levels[static_cast<std::size_t>(k)].*value, "null");
  }
  out.put(']');
}

// Each level's worth, beside its total value.
void worth(Cursor& out, const CaseView& c, const LevelCosts& costs) {
  const CaseWorth w = case_worth(c, costs);
  worth_list(out, ",\n    ", "annual_cost", w, c.levels(), &LevelWorth::annual_cost);
  worth_list(out, ", ", "net_benefit", w, c.levels(), &LevelWorth::net_benefit);
  worth_list(out, ", ", "bcr", w, c.levels(), &LevelWorth::bcr);
  out.put(", \"best\": ");
  if (w.best) {
    out.integer(*w.best);
  } else {
    out.put("null");
  }
}

void economics(Cursor& out, const CaseView& c, const LevelCosts* costs) {
  const CaseProgress& p = c.progress();
  out.put('{');
  if (p.economic_card) {
    real_item(out, "g", c.G(), true);
    real_item(out, "i", c.I());
    out.put(", \"n\": ");
    out.integer(c.N());
  }
  // The crf item starts with a comma and so relies on g, i and n having been put before it.
  if (p.crf) {
    real_item(out, "crf", c.CRF());
    out.put(",\n    \"years\": [");
    for (int n = 1; n <= p.years; ++n) {
      out.put(n > 1 ? std::string_view(",\n     ") : std::string_view("\n     "));
      out.put("{\"n\": ");
      out.integer(n);
      real_item(out, "grow", c.GROW(n));
      real_item(out, "disc", c.DISC(n));
      real_item(out, "ratio", c.RATIO(n));
      out.put('}');
    }
    out.put(']');
  }
  if (p.ratio_sum) {
    out.put(",\n    ");
    // The separator with its line break is already put, so the item is told it is the first.
    real_item(out, "sumratio", c.SUMRATIO(), true);
  }
  if (p.alpha) real_item(out, "alpha", c.ALPHA());
  if (p.total_value) real_list(out, "redtv", c.levels(), c.REDTV_run());
  if (p.total_value && costs != nullptr) worth(out, c, *costs);
  out.put('}');
}

}  // namespace

JsonExport::JsonExport() : room_(std::make_unique<CaseRoom>()) {}
JsonExport::~JsonExport() = default;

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
  // A run without an option card counts as option 0: its cases get null for "economics".
  economics_on_ = run.pvopt.value_or(0) != 0;
  costs_ = run.costs;
  out_ += ",\n \"cases\": [";
}

void JsonExport::write_case(const CaseView& c) {
  const CaseProgress& p = c.progress();
  // The buffer is used again from its start for the next case. The Cursor is given no length, so
  // whatever is added to a case must still fit in CaseRoom.
  char* const start = room_->data();
  Cursor out{start};
  // The comma goes before a case, not after it, because nobody knows yet whether another will
  // follow.
  out.put(first_case_ ? std::string_view("\n  {") : std::string_view(",\n  {"));
  first_case_ = false;
  out.put("\"title\": ");
  put_json_string(out, as_utf8(c.title()));
  out.put(", \"years\": [");
  for (int k = 1; k <= p.levels; ++k) {
    if (k > 1) out.put(", ");
    out.integer(c.YEARS(k));
  }
  out.put("],\n   \"points\": [");
  for (int j = 1; j <= p.points; ++j) {
    out.put(j > 1 ? std::string_view(",\n    ") : std::string_view("\n    "));
    point(out, c, j, p.damage);
  }
  out.put(']');
  if (p.damage) {
    out.put(",\n   ");
    real_item(out, "sumbefore", c.SUMBEFORE(), true);
    real_list(out, "sumresid", c.levels(), c.SUMRESID_run());
    real_list(out, "redpv", c.levels(), c.REDPV_run());
    out.put(",\n   \"economics\": ");
    if (economics_on_) {
      economics(out, c, costs_);
    } else {
      out.put("null");
    }
  }
  out.put('}');
  out_.append(start, static_cast<std::size_t>(out.at - start));
}

// With no case written the array closes at once as [], and the document is still valid.
void JsonExport::end(int status, std::string_view text) {
  out_ += "],\n \"end\": {\"status\": ";
  append_integer(out_, status);
  out_ += ", \"text\": ";
  append_json_string(out_, as_utf8(text));
  out_ += "}}\n";
}

}  // namespace floodeval::analysis
