/*
 * Builds one HTML page from the run's tables, case after case. begin() writes the head and keeps
 * the economics switch and the costs that the later calls read, so it must come first. Each
 * write_case() appends a section with an SVG chart and its tables to out_, and a row to summary_.
 * end() places the collected rows after the last case, adds the ending's message and closes the
 * page. The case's CaseProgress tells which values are stored, and the helpers test it before they
 * read them, so a case cut short still gives whole markup.
 */
#include "analysis/exports/html_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/model/damage.h"
#include "analysis/exports/export_text.h"
#include "analysis/model/level_costs.h"
#include "analysis/model/level_intervals.h"
#include "analysis/model/report_layouts.h"
#include "analysis/decks/shortest_real.h"
#include "recordio/output_editing.h"
#include "runtime/library_compat.h"

namespace floodeval::analysis {
namespace {

// The chart's frame, in SVG user units.
constexpr double chart_width = 640, chart_height = 340;
// SVG's y grows downwards, so the bottom is the larger number. The margins left around the plot
// hold the axis labels and, above it, the names of the levels.
constexpr double plot_left = 70, plot_right = 620, plot_top = 24, plot_bottom = 290;

// Must match the classes l1 to l5 in the style sheet. Levels count from 1 and wrap round: level 5
// gives (5 - 1) % 5 + 1 = 5, and a level 6 would share l1.
constexpr int level_colours = 5;

namespace columns = layouts::columns;

// A value as the report edits it in its column, without the field's blanks.
void report_digits(std::string& out, float v, recordio::FieldShape column) {
  const int w = column.width;
  // Exactly w characters are read back and no terminator is looked for, so a column may not be
  // wider than this buffer.
  char field[16];
  recordio::edit_fixed(v, w, column.decimals, field);
  int first = 0;
  while (first < w && field[first] == ' ') ++first;
  out.append(field + first, static_cast<std::size_t>(w - first));
}

void report_integer(std::string& out, std::int32_t v, recordio::FieldShape column) {
  const int w = column.width;
  char field[16];
  recordio::edit_integer(v, w, field);
  int first = 0;
  while (first < w && field[first] == ' ') ++first;
  out.append(field + first, static_cast<std::size_t>(w - first));
}

// A coordinate to one decimal: enough on screen, short in the file.
void coordinate(std::string& out, double v) {
  // Rounding to whole tenths first leaves only integers to write: 123.46 becomes 1235 and then
  // "123.5", while 70.04 becomes 700 and then "70", without a point.
  const long long tenths = std::llround(v * 10);
  const long long whole = tenths / 10;
  const long long tenth = tenths % 10;
  // Integer division loses the sign between -1 and 0: -0.3 gives whole 0 and tenth -3, and the
  // sign must be written here to get "-0.3".
  if (tenths < 0 && whole == 0) out += '-';
  append_integer(out, whole);
  if (tenth != 0) {
    out += '.';
    out += static_cast<char>('0' + (tenth < 0 ? -tenth : tenth));
  }
}

void attribute(std::string& out, std::string_view name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  coordinate(out, v);
  out += '"';
}

void level_name(std::string& out, std::int32_t years) {
  append_integer(out, years);
  out += "-year";
}

// A decade's label: 100, 10, 1, 0.1, 0.01 ...
std::string decade_label(int exponent) {
  // Up to six zeros are written out, so 2 gives "100" and -2 gives "0.01"; beyond that the label
  // takes the short form, as "1e7" for 7.
  if (exponent >= 0 && exponent <= 6) return std::string("1") + std::string(static_cast<std::size_t>(exponent), '0');
  if (exponent < 0 && exponent >= -6) return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + "1";
  return "1e" + std::to_string(exponent);
}

// A step of 1, 2 or 5 times a power of ten, near a fifth of the span.
double nice_step(double span) {
  // The span must be above 0 for the logarithm. A span of 37 gives raw 7.4, power 1 and m 7.4, so
  // the step is 10; a span of 12 gives 2.4 and the step 5.
  double raw = span / 5;
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  double m = raw / power;
  return (m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10) * power;
}

// The frequency axis is logarithmic, so 0, negative and non-finite frequencies have no place on
// it. Every use of ChartFrame::x() on a stored frequency needs this test first.
bool plottable(float freq) { return std::isfinite(freq) && freq > 0; }

// A level stands at the threshold the damage computation stores for it
// (THRESH), the frequency from which on it removes an interval: 33.33
// for 3 years, 0.09 for 1000.
double level_frequency(const CaseView& c, int k) { return level_threshold(c.YEARS(k)); }

// A return period of 0 or below has no threshold on the axis, nor one
// beyond 10000 years, whose threshold is cut to 0.
bool drawn_level(const CaseView& c, int k) { return c.YEARS(k) > 0 && plottable(level_threshold(c.YEARS(k))); }

// The chart's scales: frequency on a logarithmic axis that falls from
// left to right (rarer floods stand further right, in the order of the
// table), damage on a linear one.
struct ChartFrame {
  double lo = 0, hi = 0;      // decades of frequency
  double dmin = 0, dmax = 0;  // damage
  double step = 1;            // between the damage grid's lines
  int drawn = 0;              // points that stand on the axes

  // The highest decade stands at the left edge. With hi = 2 and lo = -1, a frequency of 1 lies two
  // of three decades in: 70 + 2 / 3 * 550, about 436.7. hi must differ from lo, which frame_for()
  // sees to.
  double x(double freq) const { return plot_left + (hi - std::log10(freq)) / (hi - lo) * (plot_right - plot_left); }
  // Subtracted from the bottom, as greater damage stands higher on the page. dmax must differ from
  // dmin.
  double y(double dmg) const { return plot_bottom - (dmg - dmin) / (dmax - dmin) * (plot_bottom - plot_top); }
};

// The axes' ranges: every plottable point, every level's frequency.
ChartFrame frame_for(const CaseView& c, const CaseProgress& p) {
  ChartFrame f;
  // The damage range starts from 0 on both sides, so the zero line is part of every chart; the
  // shadings stand on it.
  double lo = HUGE_VAL, hi = -HUGE_VAL, dmin = 0, dmax = 0;
  for (int j = 1; j <= p.points; ++j) {
    if (!plottable(c.FREQ(j)) || !std::isfinite(c.DMG(j))) continue;
    // Counted by the same test that curve_and_points() applies, so that hidden_note() can tell how
    // many points the chart leaves out.
    ++f.drawn;
    lo = std::min(lo, std::log10(static_cast<double>(c.FREQ(j))));
    hi = std::max(hi, std::log10(static_cast<double>(c.FREQ(j))));
    dmin = std::min(dmin, static_cast<double>(c.DMG(j)));
    dmax = std::max(dmax, static_cast<double>(c.DMG(j)));
  }
  for (int k = 1; k <= p.levels; ++k) {
    // Levels widen the frequency range too, otherwise the line of a very rare level could fall
    // outside the plot.
    if (!drawn_level(c, k)) continue;
    double freq = std::log10(level_frequency(c, k));
    lo = std::min(lo, freq);
    hi = std::max(hi, freq);
  }
  // Neither a point nor a level could be placed, and lo and hi are still the infinities they
  // started from. The axis then shows the decade from 1 to 10.
  if (lo > hi) lo = hi = 0;
  f.lo = std::floor(lo);
  f.hi = std::ceil(hi);
  // A single frequency on an exact decade, such as 10, gives lo = hi = 1; one decade is added so
  // that x() does not divide by 0.
  if (f.hi <= f.lo) f.hi = f.lo + 1;
  // Happens when no drawn damage differs from 0; a range of 0 to 1 keeps both nice_step() and y()
  // defined.
  if (dmax <= dmin) dmax = dmin + 1;
  f.step = nice_step(dmax - dmin);
  // Both ends move outwards to a multiple of the step: damage from 0 to 37 has the step 10 and an
  // axis from 0 to 40, so grid lines fall on both ends.
  f.dmin = std::floor(dmin / f.step) * f.step;
  f.dmax = std::ceil(dmax / f.step) * f.step;
  return f;
}

void grid_and_axes(std::string& out, const ChartFrame& f) {
  out += "<g class=\"grid\">";
  const int decades = static_cast<int>(f.hi - f.lo);
  // Keeps the labels apart on a wide axis: up to 19 decades each get a line, 25 decades get every
  // second one.
  const int every = std::max(1, decades / 10);
  for (int e = static_cast<int>(f.hi); e >= static_cast<int>(f.lo); e -= every) {
    double gx = f.x(std::pow(10.0, e));
    out += "<line";
    attribute(out, "x1", gx);
    attribute(out, "y1", plot_top);
    attribute(out, "x2", gx);
    attribute(out, "y2", plot_bottom);
    out += "/><text class=\"xt\"";
    attribute(out, "x", gx);
    attribute(out, "y", plot_bottom + 16);
    out += '>';
    out += decade_label(e);
    out += "</text>";
  }
  // The half step added to the limit keeps the top line when repeated addition leaves v slightly
  // above dmax.
  for (double v = f.dmin; v <= f.dmax + f.step / 2; v += f.step) {
    double gy = f.y(v);
    out += "<line";
    attribute(out, "x1", plot_left);
    attribute(out, "y1", gy);
    attribute(out, "x2", plot_right);
    attribute(out, "y2", gy);
    out += "/><text class=\"yt\"";
    attribute(out, "x", plot_left - 6);
    attribute(out, "y", gy + 4);
    out += '>';
    // Adding steps up from a negative dmin may reach a tiny remainder in place of 0, which would
    // be printed as such. The cast to single drops the small errors of the other sums, so the
    // shortest decimal stays short.
    append_real(out, static_cast<float>(std::abs(v) < f.step / 2 ? 0.0 : v), "");
    out += "</text>";
  }
  out += "</g>\n<text class=\"axis\"";
  attribute(out, "x", (plot_left + plot_right) / 2);
  attribute(out, "y", chart_height - 8);
  out += ">Exceedance frequency (per cent per year)</text><text class=\"axis\" transform=\"rotate(-90)\"";
  // After the turn by -90 degrees, x runs up the page and y runs to the right. So -(24 + 290) / 2
  // = -157 is the middle of the plot's height, and 16 below is the distance from the left edge.
  attribute(out, "x", -(plot_top + plot_bottom) / 2);
  attribute(out, "y", 16);
  out += ">Damage (10**6)</text>\n";
}

// What each level leaves: the intervals the computation keeps, whole.
// A level that keeps fewer intervals keeps some of another's (the rarer
// the level, the fewer), so the widest shading goes first and each
// narrower one on top of it.
void shading(std::string& out, const CaseView& c, const CaseProgress& p, const ChartFrame& f) {
  struct Shading {
    int level = 0;
    int intervals = 0;
    std::string d;
  };
  std::vector<Shading> shadings;
  for (int k = 1; k <= p.levels; ++k) {
    Shading s;
    s.level = k;
    // Interval j lies between points j - 1 and j, so the first is 2. Both ends need a place on the
    // logarithmic axis, or the interval is left out of the shading.
    for (int j = 2; j <= p.points; ++j) {
      if (!interval_remains(c, k, j) || !plottable(c.FREQ(j - 1)) || !plottable(c.FREQ(j))) continue;
      ++s.intervals;
      // One closed four-sided figure for each interval: from the zero line up to the damage at j -
      // 1, across to the damage at j, back down and closed. A level's figures share one path, so
      // they have one colour and one title.
      s.d += 'M';
      coordinate(s.d, f.x(c.FREQ(j - 1)));
      s.d += ',';
      coordinate(s.d, f.y(0));
      s.d += 'V';
      coordinate(s.d, f.y(c.DMG(j - 1)));
      s.d += 'L';
      coordinate(s.d, f.x(c.FREQ(j)));
      s.d += ',';
      coordinate(s.d, f.y(c.DMG(j)));
      s.d += 'V';
      coordinate(s.d, f.y(0));
      s.d += 'Z';
    }
    // A level that leaves nothing gets no path; its sum still stands in the legend.
    if (s.intervals > 0) shadings.push_back(std::move(s));
  }
  // The order of drawing is the order of stacking in SVG. Among levels with equally many intervals
  // the stable sort keeps the table's order, so the later level comes to lie on top.
  std::stable_sort(shadings.begin(), shadings.end(),
                   [](const Shading& a, const Shading& b) { return a.intervals > b.intervals; });
  for (const Shading& s : shadings) {
    out += "<path class=\"resid l";
    append_integer(out, (s.level - 1) % level_colours + 1);
    out += "\" d=\"";
    out += s.d;
    out += "\"><title>Remaining under the ";
    level_name(out, c.YEARS(s.level));
    out += " level: ";
    report_digits(out, c.SUMRESID(s.level), columns::sum);
    out += "</title></path>\n";
  }
}

// Draws the line first and the circles in a second pass, so that the circles lie over it. A point
// that cannot be placed is skipped in both passes, and the line then joins its neighbours
// directly.
void curve_and_points(std::string& out, const CaseView& c, const CaseProgress& p, const ChartFrame& f) {
  out += "<polyline class=\"curve\" points=\"";
  bool first = true;
  for (int j = 1; j <= p.points; ++j) {
    if (!plottable(c.FREQ(j)) || !std::isfinite(c.DMG(j))) continue;
    if (!first) out += ' ';
    first = false;
    coordinate(out, f.x(c.FREQ(j)));
    out += ',';
    coordinate(out, f.y(c.DMG(j)));
  }
  out += "\"/>\n";
  for (int j = 1; j <= p.points; ++j) {
    if (!plottable(c.FREQ(j)) || !std::isfinite(c.DMG(j))) continue;
    out += "<circle class=\"point\"";
    attribute(out, "cx", f.x(c.FREQ(j)));
    attribute(out, "cy", f.y(c.DMG(j)));
    // Browsers show an SVG title as a hint under the pointer, so the report's digits can be read
    // off the chart.
    out += " r=\"3.5\"><title>";
    report_digits(out, c.FREQ(j), columns::interval);
    out += " % per year: ";
    report_digits(out, c.DMG(j), columns::interval);
    out += "</title></circle>\n";
  }
}

// The levels, at the frequency of their return period.
void level_lines(std::string& out, const CaseView& c, const CaseProgress& p, const ChartFrame& f) {
  for (int k = 1; k <= p.levels; ++k) {
    // Must come before x(), which takes the logarithm of the threshold. frame_for() applied the
    // same test, so each line drawn lies within the axis.
    if (!drawn_level(c, k)) continue;
    double lx = f.x(level_frequency(c, k));
    out += "<g class=\"level l";
    append_integer(out, (k - 1) % level_colours + 1);
    out += "\"><line";
    attribute(out, "x1", lx);
    attribute(out, "y1", plot_top - 6);
    attribute(out, "x2", lx);
    attribute(out, "y2", plot_bottom);
    out += "/><text";
    attribute(out, "x", lx);
    attribute(out, "y", plot_top - 10);
    out += '>';
    level_name(out, c.YEARS(k));
    out += "</text></g>\n";
  }
}

// What each shading stands for, in the report's digits.
void legend(std::string& out, const CaseView& c, const CaseProgress& p) {
  // The sums are read only once the damage is stored. Every level is then listed, also one without
  // a line or a shading in the chart.
  if (!p.damage || p.levels == 0) return;
  out += "<ul class=\"legend\">";
  for (int k = 1; k <= p.levels; ++k) {
    out += "<li class=\"l";
    append_integer(out, (k - 1) % level_colours + 1);
    out += "\">";
    level_name(out, c.YEARS(k));
    out += " level: ";
    report_digits(out, c.SUMRESID(k), columns::sum);
    out += " of ";
    report_digits(out, c.SUMBEFORE(), columns::sum);
    out += " remains</li>";
  }
  out += "</ul>\n";
}

// Levels whose shadings coincide: the one on top hides the other.
void shared_interval_notes(std::string& out, const CaseView& c, const CaseProgress& p) {
  if (!p.damage) return;
  for (const std::vector<int>& group : levels_sharing_intervals(c, p.levels, p.points)) {
    out += "<p class=\"note shared\">";
    // The text is formed elsewhere as plain text and is escaped here, as everything put into the
    // page as content must be.
    append_html_escaped(out, shared_intervals_text(c, group, p.points));
    out += "</p>\n";
  }
}

void hidden_note(std::string& out, const CaseView& c, const CaseProgress& p, int drawn) {
  const int hidden_points = p.points - drawn;
  int hidden_levels = 0;
  int levels_at_zero = 0;
  for (int k = 1; k <= p.levels; ++k) {
    hidden_levels += c.YEARS(k) <= 0;
    // Each truth value adds 0 or 1. A level with years of 0 or below is counted above and excluded
    // here, so none is counted twice.
    levels_at_zero += c.YEARS(k) > 0 && !drawn_level(c, k);
  }
  if (hidden_points == 0 && hidden_levels == 0 && levels_at_zero == 0) return;
  out += "<p class=\"note\">Not drawn on the logarithmic axis:";
  if (hidden_points > 0) {
    out += ' ';
    append_integer(out, hidden_points);
    out += hidden_points == 1 ? " point" : " points";
    out += " at a frequency of 0 or below";
  }
  if (hidden_levels > 0) {
    // A semicolon only follows an earlier part: two points and one level read "2 points at a
    // frequency of 0 or below; 1 level with a return period of 0 or below".
    out += hidden_points > 0 ? "; " : " ";
    append_integer(out, hidden_levels);
    out += hidden_levels == 1 ? " level" : " levels";
    out += " with a return period of 0 or below";
  }
  if (levels_at_zero > 0) {
    out += hidden_points > 0 || hidden_levels > 0 ? "; " : " ";
    append_integer(out, levels_at_zero);
    out += levels_at_zero == 1 ? " level" : " levels";
    out += " at a threshold of 0 (a return period beyond 10000 years)";
  }
  out += ".</p>\n";
}

void chart(std::string& out, const CaseView& c, const CaseProgress& p) {
  // One frame serves all parts of the chart, so the curve, the shadings and the level lines share
  // their scales.
  const ChartFrame f = frame_for(c, p);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 ";
  coordinate(out, chart_width);
  out += ' ';
  coordinate(out, chart_height);
  out += "\" role=\"img\" aria-label=\"Damage against exceedance frequency\">\n";
  grid_and_axes(out, f);
  // The shading comes before the curve and the level lines because SVG paints in document order;
  // later it would cover them.
  if (p.damage) shading(out, c, p, f);
  curve_and_points(out, c, p, f);
  level_lines(out, c, p, f);
  out += "</svg>\n";
  legend(out, c, p);
  shared_interval_notes(out, c, p);
  hidden_note(out, c, p, f.drawn);
}

void cell(std::string& out, float v, recordio::FieldShape column) {
  out += "<td>";
  report_digits(out, v, column);
  out += "</td>";
}

// The stored single as the shortest decimal that reads back to it.
void as_read(std::string& out, float v) {
  out += "<td class=\"read\">";
  // A value that is not finite leaves the cell empty.
  append_real(out, v, "");
  out += "</td>";
}

// A double to `decimals` places, with no digit before the point below 1,
// as the report shows its values beside it.
void fixed_digits(std::string& out, double v, int decimals) {
  // The largest double has 309 digits before the point, so a sign, the point and some decimals
  // still fit. Should the conversion fail, nothing is written.
  char text[400];
  const auto r = compat::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  std::string_view digits(text, r.ec == std::errc{} ? static_cast<std::size_t>(r.ptr - text) : 0);
  const bool negative = digits.starts_with('-');
  // The sign goes first so that the zero behind it can be found: -0.25 becomes "-.25". A plain "0"
  // without a point is kept.
  if (negative) {
    out += '-';
    digits.remove_prefix(1);
  }
  if (digits.starts_with("0.")) digits.remove_prefix(1);
  out += digits;
}

// What a level is worth, after its total value: its annual cost, net
// benefit and benefit-cost ratio; the best level's in bold.
void level_worth(std::string& out, const LevelWorth& w, bool best) {
  if (!w.costed) return;
  out += best ? " <strong class=\"worth\">" : " <span class=\"worth\">";
  out += "cost ";
  fixed_digits(out, w.annual_cost, cost_decimals);
  out += ", net ";
  fixed_digits(out, w.net_benefit, cost_decimals);
  out += ", BCR ";
  // A ratio that is not finite has no digits to show and is given in words.
  if (std::isfinite(w.bcr)) {
    fixed_digits(out, w.bcr, bcr_decimals);
  } else {
    out += "none";
  }
  out += best ? "</strong>" : "</span>";
}

// One row of the summary across cases: the expected annual damage before
// protection and what each level takes off it; with the levels' costs,
// what each is worth and the best.
void summary_row(std::string& out, const CaseView& c, const CaseProgress& p, const LevelCosts* costs) {
  // The link leads to the id that write_case() gives the case's section; both are formed from
  // p.number and must stay alike.
  out += "<tr><td><a href=\"#case-";
  append_integer(out, p.number);
  out += "\">";
  append_integer(out, p.number);
  out += "</a></td><th class=\"title\">";
  append_html_escaped(out, as_utf8(c.title()));
  out += "</th>";
  // The one wide cell covers the column before protection and five levels, and a seventh column
  // for the best level when there are costs. The counts must follow the header that end() writes.
  if (!p.damage) {
    out += costs != nullptr ? "<td colspan=\"7\" class=\"none\">not computed</td></tr>\n"
                            : "<td colspan=\"6\" class=\"none\">not computed</td></tr>\n";
    return;
  }
  // The worth is worked out only after the total values are stored; a case that ended earlier
  // shows its reductions alone.
  const bool worth_known = costs != nullptr && p.total_value;
  const CaseWorth worth = worth_known ? case_worth(c, *costs) : CaseWorth{};
  cell(out, c.SUMBEFORE(), columns::sum);
  for (int k = 1; k <= p.levels; ++k) {
    out += "<td><span class=\"level\">";
    level_name(out, c.YEARS(k));
    out += "</span> ";
    report_digits(out, c.REDPV(k), columns::reduction);
    if (p.total_value) {
      out += " <span class=\"tv\">(";
      report_digits(out, c.REDTV(k), columns::total_value);
      out += ")</span>";
    }
    if (worth_known) {
      // Levels count from 1 here, but the worth's entries from 0. The best is held as a return
      // period, not as a level's number, hence the comparison with YEARS(k).
      level_worth(out, worth.levels[static_cast<std::size_t>(k - 1)], worth.best == c.YEARS(k));
    }
    out += "</td>";
  }
  if (costs != nullptr) {
    // The best level's column stands after the fifth level's.
    for (int k = p.levels; k < max_levels; ++k) out += "<td></td>";
    out += "<td class=\"best\">";
    if (worth.best) level_name(out, *worth.best);
    out += "</td>";
  }
  out += "</tr>\n";
}

// The header, the rows and the foot all widen on the same p.damage, and must change together.
// Without it the table shows just the two columns that were read.
void damage_table(std::string& out, const CaseView& c, const CaseProgress& p) {
  const int levels = p.levels;
  out += "<table class=\"damage\"><thead><tr><th>Frequency<br/>% per year</th><th>Damage<br/>10**6</th>";
  if (p.damage) {
    out += "<th>Average damage<br/>10**6</th><th>Discrete frequency</th><th>Before<br/>10**6</th>";
    for (int k = 1; k <= levels; ++k) {
      out += "<th>";
      level_name(out, c.YEARS(k));
      out += "<br/>10**6</th>";
    }
  }
  out += "</tr></thead>\n<tbody>\n";
  for (int j = 1; j <= p.points; ++j) {
    out += "<tr>";
    cell(out, c.FREQ(j), columns::interval);
    cell(out, c.DMG(j), columns::interval);
    if (p.damage) {
      cell(out, c.AVGDMG(j), columns::interval);
      cell(out, c.DISFREQ(j), columns::interval);
      cell(out, c.BEFORE(j), columns::interval);
      // A run of residuals for one point, indexed from 0: level k stands at k - 1.
      for (int k = 1; k <= levels; ++k) cell(out, c.RESID_run(j)[k - 1], columns::interval);
    }
    out += "</tr>\n";
  }
  out += "</tbody>";
  if (p.damage) {
    // Four columns are spanned so that the first sum falls under "Before"; the reductions below
    // span five, as they begin with the first level.
    out += "\n<tfoot><tr><th colspan=\"4\">Sum</th>";
    cell(out, c.SUMBEFORE(), columns::sum);
    for (int k = 1; k <= levels; ++k) cell(out, c.SUMRESID(k), columns::sum);
    out += "</tr>\n<tr><th colspan=\"5\">Reduction (present value)</th>";
    for (int k = 1; k <= levels; ++k) cell(out, c.REDPV(k), columns::reduction);
    out += "</tr>";
    if (p.total_value) {
      out += "\n<tr><th colspan=\"5\">Reduction (total value)</th>";
      for (int k = 1; k <= levels; ++k) cell(out, c.REDTV(k), columns::total_value);
      out += "</tr>";
    }
    out += "</tfoot>";
  }
  out += "</table>\n";
}

void economics_tables(std::string& out, const CaseView& c, const CaseProgress& p) {
  // The flags are tested in the order in which the values are shown: the card's g, i and n, then
  // alpha, then the yearly factors and their sum. A case that stopped between them shows what it
  // reached.
  if (!p.economic_card) return;
  // Each rate in the report's two decimals and as it was read, so that
  // .04 for a rate of 0.035 does not look like a misread deck.
  out += "<table class=\"rates\"><thead><tr><th></th><th>Report</th><th>As read</th></tr></thead><tbody>"
         "<tr><th>Rate of income increase</th>";
  cell(out, c.G(), columns::income_rate);
  as_read(out, c.G());
  out += "</tr><tr><th>Rate of interest</th>";
  cell(out, c.I(), columns::interest_rate);
  as_read(out, c.I());
  out += "</tr><tr><th>Life of facilities (years)</th><td>";
  report_integer(out, c.N(), columns::life);
  out += "</td><td>";
  append_integer(out, c.N());
  out += "</td></tr>";
  if (p.alpha) {
    out += "<tr><th>ALPHA</th>";
    cell(out, c.ALPHA(), columns::alpha);
    // Alpha is computed, not read from the deck, so its "As read" cell stays empty to fill the
    // row.
    out += "<td></td></tr>";
  }
  out += "</tbody></table>\n";
  if (!p.crf) return;
  out += "<table class=\"years\"><thead><tr><th>N</th><th>(1)=(1+G)**N</th><th>(2)=(1+I)**N</th>"
         "<th>(3)=(1)/(2)</th></tr></thead>\n<tbody>\n";
  // Bounded by the count of years in the progress and not by N, so a case cut short shows no rows
  // for years that were not reached.
  for (int n = 1; n <= p.years; ++n) {
    out += "<tr><td>";
    report_integer(out, n, columns::year);
    out += "</td>";
    cell(out, c.GROW(n), columns::growth);
    cell(out, c.DISC(n), columns::discount);
    cell(out, c.RATIO(n), columns::ratio);
    out += "</tr>\n";
  }
  out += "</tbody>";
  if (p.ratio_sum) {
    out += "<tfoot><tr><th colspan=\"3\">Sum</th>";
    cell(out, c.SUMRATIO(), columns::ratio_sum);
    out += "</tr></tfoot>";
  }
  out += "</table>\n";
}

// The flex orders show the header and then the summary above the cases, though the summary is
// written last. content-visibility lets the browser put off laying out cases that are out of view,
// with 900px as their assumed height. Each of l1 to l5 has a strong colour for its line and a pale
// one for its shading; the pale one is given as fill for the path and as background for the
// legend's box.
constexpr std::string_view style = R"(<style>
body{font-family:sans-serif;margin:1em 2em;color:#222;display:flex;flex-direction:column}
header{order:-2}
section.summary{order:-1}
.summary td.none{text-align:left;color:#777}
.summary .level{color:#555}
.summary .tv{color:#555}
td.read{color:#555}
section.case{content-visibility:auto;contain-intrinsic-size:auto 900px;border-top:1px solid #bbb;padding-top:.5em}
h2{font-size:1.1em;white-space:pre-wrap}
svg.chart{width:100%;max-width:640px;height:auto;display:block}
.grid line{stroke:#ddd;stroke-width:1}
.grid text,.axis{font-size:11px;fill:#444}
.xt,.axis{text-anchor:middle}
.yt{text-anchor:end}
.curve{fill:none;stroke:#1f4e79;stroke-width:2}
.point{fill:#1f4e79}
.level line{stroke-width:1.5;stroke-dasharray:5 3}
.level text{font-size:11px;text-anchor:middle}
.resid{stroke:none}
.l1 line{stroke:#c0392b}.l1 text{fill:#c0392b}path.l1,.legend .l1::before{fill:#f2b8b0;background:#f2b8b0}
.l2 line{stroke:#d68910}.l2 text{fill:#d68910}path.l2,.legend .l2::before{fill:#f5d29a;background:#f5d29a}
.l3 line{stroke:#27ae60}.l3 text{fill:#27ae60}path.l3,.legend .l3::before{fill:#a9dfbf;background:#a9dfbf}
.l4 line{stroke:#8e44ad}.l4 text{fill:#8e44ad}path.l4,.legend .l4::before{fill:#d7bde2;background:#d7bde2}
.l5 line{stroke:#2c3e50}.l5 text{fill:#2c3e50}path.l5,.legend .l5::before{fill:#aab7c4;background:#aab7c4}
table{border-collapse:collapse;margin:.6em 0;font-size:.9em}
th,td{border:1px solid #ccc;padding:.15em .5em}
td{text-align:right;font-family:monospace}
th{background:#f3f3f3;font-weight:normal}
.note{font-size:.9em;color:#555}
.legend{list-style:none;padding:0;margin:.2em 0;font-size:.9em}
.legend li{display:inline-block;margin-right:1.5em}
.legend li::before{content:"";display:inline-block;width:.9em;height:.9em;margin-right:.35em;vertical-align:-.1em}
pre{background:#f6f6f6;padding:.5em}
</style>
)";

}  // namespace

void HtmlExport::begin(const RunHeader& run) {
  // An option card that was not read counts as no economic section.
  economics_on_ = run.pvopt.value_or(0) != 0;
  // Only the pointer is kept, so the costs must outlive the last write_case().
  costs_ = run.costs;
  std::string deck = run.deck ? as_utf8(*run.deck) : std::string();
  out_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>floodeval";
  if (run.deck) {
    out_ += ": ";
    append_html_escaped(out_, deck);
  }
  out_ += "</title>\n";
  out_ += style;
  out_ += "</head>\n<body>\n<header><h1>floodeval ";
  append_html_escaped(out_, run.version);
  out_ += "</h1><p>Deck: ";
  if (run.deck) {
    out_ += "<code>";
    append_html_escaped(out_, deck);
    out_ += "</code>";
  } else {
    out_ += "not opened";
  }
  // Nothing is said about the section when the option card was not read, as neither sentence would
  // be known to hold.
  if (run.pvopt) out_ += economics_on_ ? "; with the economic section." : "; without the economic section.";
  out_ += "</p><p class=\"note\">Shaded under each protection level: the damage that remains, interval by "
          "interval, as the computation counts it: an interval whose rarer end lies below the level's "
          "frequency (cut to two decimals) remains whole. A rarer level's shading lies over that of a "
          "more frequent one.</p></header>\n";
}

void HtmlExport::write_case(const CaseView& c) {
  const CaseProgress& p = c.progress();
  // The row is formed now and set aside, because end() is given no case to read from.
  summary_row(summary_, c, p, costs_);
  out_ += "<section class=\"case\" id=\"case-";
  append_integer(out_, p.number);
  out_ += "\">\n<h2>";
  append_integer(out_, p.number);
  out_ += ". ";
  // The order matters: the title's bytes are first made valid UTF-8 and then escaped, since
  // escaping alone would let malformed bytes through.
  append_html_escaped(out_, as_utf8(c.title()));
  out_ += "</h2>\n";
  chart(out_, c, p);
  damage_table(out_, c, p);
  if (economics_on_) economics_tables(out_, c, p);
  // Set for the case the run's ending cut short; the sections above then hold only the stored
  // part.
  if (!p.complete) out_ += "<p class=\"note\">The run ended in this case; it shows what was stored.</p>\n";
  out_ += "</section>\n";
}

void HtmlExport::end(int status, std::string_view text) {
  // Written last, as the cases are written when they end; shown first.
  out_ += "<section class=\"summary\"><h2>Summary</h2>\n";
  // Every write_case() adds a row, so empty text means that there was none, and a sentence
  // replaces the table.
  if (summary_.empty()) {
    out_ += "<p class=\"note\">No case was read.</p>\n";
  } else {
    // Five level columns stand under one heading; with the case, the title and the sum before them
    // they match the cells of summary_row().
    out_ += "<table class=\"summary\"><thead><tr><th>Case</th><th>Title</th><th>Before<br/>10**6</th>"
            "<th colspan=\"5\">Reduction (present value";
    if (economics_on_) out_ += "; total value in brackets";
    if (costs_ != nullptr) out_ += "; then the annual cost, the net benefit and the benefit-cost ratio";
    out_ += ") by level, 10**6</th>";
    if (costs_ != nullptr) out_ += "<th>Best level</th>";
    out_ += "</tr></thead>\n<tbody>\n";
    out_ += summary_;
    out_ += "</tbody></table>\n";
  }
  out_ += "</section>\n<footer><p>The run ended with exit status ";
  append_integer(out_, status);
  out_ += ":</p><pre class=\"end\">";
  // The message's lines are joined by line feeds, which as_utf8() keeps and the pre element shows
  // as line breaks.
  append_html_escaped(out_, as_utf8(text));
  out_ += "</pre></footer>\n</body>\n</html>\n";
}

}  // namespace floodeval::analysis
