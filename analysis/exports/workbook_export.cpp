/*
 * Writes cases into an xlsx workbook with libxlsxwriter: tables, a sheet of charts and a sheet on
 * how the run or batch ended. WorkbookBook does the work; the two exporting classes and the two
 * save functions lead into it. A begin call comes first, then the cases in order, then an end
 * call, which draws the charts from what write_case() kept, closes the library's scratch file and
 * copies its bytes to the sink. An error anywhere sets failed_, which stops further table rows and
 * makes the sink hear of the failure at the close.
 */
#include "analysis/exports/workbook_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "analysis/exports/export_files.h"
#include "analysis/exports/export_text.h"
#include "analysis/model/damage.h"
#include "analysis/model/report_layouts.h"
#include "analysis/decks/shortest_real.h"
#include "platform/file_patterns.h"
#include "platform/read_only_file.h"
#include "runtime/library_compat.h"

namespace floodeval::analysis {
namespace {

// A stored single as a cell: the double nearest its shortest decimal.
double cell_value(float v) {
  // Widening the float directly would show its binary error: 0.1f becomes 0.10000000149011612,
  // while going through the text "0.1" gives the double 0.1. The text has no terminating null, so
  // its end comes from the returned length.
  char text[shortest_real_room];
  double d = 0;
  compat::from_chars(text, text + shortest_real(v, text), d);
  return d;
}

// Two decimals give "0.00"; none give "0", without a point.
std::string number_format(int decimals) {
  return decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

// The library's documents carry the time they were made unless given
// one: this one, the zip's own date for its members, so that the same run
// gives the same bytes.
constexpr time_t fixed_time = 315532800;  // 1980-01-01T00:00:00Z

// The charts' sheet: a block of rows per case, its title on the first,
// the two charts beneath, and the points that mark its levels at the right.
constexpr lxw_row_t chart_block_rows = 18;
// Row 0 holds the sheet's note and row 1 stays empty. The third case's block starts at row 2 + 2 *
// 18 = 38.
constexpr lxw_row_t first_block_row = 2;
constexpr lxw_col_t reduction_chart_column = 8;
// The marks have to be cells, because a chart's series takes its values from a sheet.
constexpr lxw_col_t marks_column = 17;

// Taken in turn by the level's index: a sixth level would get the first colour again.
constexpr std::array<lxw_color_t, 5> level_colours{0xC0392B, 0xD68910, 0x27AE60, 0x8E44AD, 0x2C3E50};

// What a case's charts need, kept for the charts' sheet, written last.
struct ChartedCase {
  std::string label;  // "Case 3"; in a batch "deck.dat, case 3"
  std::string title;
  // The charts refer to the sheets "Points" and "Levels" by name, not to the sheets that continue
  // them, so charted_cases must stay low enough for the charted cases' rows to fit on the first
  // ones.
  lxw_row_t first_point = 0;  // on the first Points sheet
  int points = 0;
  lxw_row_t first_level = 0;  // on the first Levels sheet
  std::vector<std::int32_t> years;
  // Each level's stored threshold, where its mark stands; 0 for a level
  // of no return period, or one whose threshold is cut to 0, not marked.
  std::vector<float> thresholds;
  bool damage = false;
  bool logarithmic = true;  // every frequency above 0
  // Starting at 1 gives the marks a height even where no damage is above 0.
  double top = 1;           // the levels' marks reach the highest damage
};

std::string level_name(std::int32_t years) { return std::to_string(years) + "-year"; }

}  // namespace

// Owns the library's workbook and its scratch file, from the constructor until close() or, if that
// was not reached, the destructor. The pointers to sheets and formats belong to the library and
// end with the workbook.
class WorkbookBook {
 public:
  // A batch's workbook when `batch`: a deck column first in every sheet.
  WorkbookBook(std::string scratch, ExportSink& sink, bool batch = false)
      : scratch_(std::move(scratch)), sink_(sink), batch_(batch) {
    // The folder keeps its slash, so "out/run.tmp" gives "out/" and a file in the root gives "/".
    // A bare name gives the current folder.
    const std::size_t slash = scratch_.find_last_of("/\\");
    folder_ = slash == std::string::npos ? "." : scratch_.substr(0, slash + 1);
    lxw_workbook_options options{};
    // In this mode the library holds one row of a sheet in memory and writes it out when a later
    // row is begun. Rows must therefore be written from the top down within a sheet; different
    // sheets may take turns.
    options.constant_memory = LXW_TRUE;
    // The library's temporary files go beside the scratch file instead of the system's temporary
    // folder.
    options.tmpdir = folder_.data();
    wb_ = workbook_new_opt(scratch_.c_str(), &options);
    // Without a workbook the other calls still work: they find failed_ set, and the close reports
    // it to the sink.
    if (wb_ == nullptr) failed_ = true;
  }
  ~WorkbookBook() {
    // A workbook never closed (a run that threw past its end) leaves nothing.
    if (wb_ != nullptr) {
      (void)workbook_close(wb_);
      (void)platform::remove_file(scratch_);
    }
  }

  void begin(const RunHeader& run) {
    run_ = run;
    open(run.pvopt.value_or(0) != 0, run.costs);
  }

  // A batch's: the economic columns whatever its decks' option cards say,
  // and no costs.
  void begin_batch(std::string version) {
    run_.version = std::move(version);
    open(true, nullptr);
  }
  // Call this before the deck's cases: the name goes into the first cell of their table rows and
  // into the charts' labels.
  void begin_deck(std::string_view deck) { deck_ = as_utf8(deck); }

  void open(bool economics, const LevelCosts* costs) {
    economics_ = economics;
    costs_ = costs;
    // There may be no workbook to add formats and sheets to.
    if (failed_) return;
    header_ = format();
    format_set_bold(header_);
    integer_ = format(number_format(0));
    damage_ = format(number_format(layouts::columns::interval.decimals));
    year_factor_ = format(number_format(layouts::columns::growth.decimals));
    ratio_sum_ = format(number_format(layouts::columns::ratio_sum.decimals));
    alpha_ = format(number_format(layouts::columns::alpha.decimals));
    rate_ = format(number_format(layouts::columns::income_rate.decimals));
    bcr_ = format(number_format(bcr_decimals));

    // The columns cover max_levels levels whatever a case has, and write_case() must fill or skip
    // them in this same order. With the economic column and no costs a level takes four, so in a
    // single run years_1 is column 3 and years_2 is column 7.
    std::vector<Column> summary{{"case", integer_}, {"title", nullptr}, {"sumbefore", damage_}};
    for (int k = 1; k <= max_levels; ++k) {
      const std::string n = "_" + std::to_string(k);
      summary.push_back({"years" + n, integer_});
      summary.push_back({"sumresid" + n, damage_});
      summary.push_back({"redpv" + n, damage_});
      if (economics_) summary.push_back({"redtv" + n, damage_});
      if (costs_ != nullptr) {
        summary.push_back({"annual_cost" + n, damage_});
        summary.push_back({"net_benefit" + n, damage_});
        summary.push_back({"bcr" + n, bcr_});
      }
    }
    if (costs_ != nullptr) summary.push_back({"best", integer_});
    summary_.start(*this, "Summary", std::move(summary));
    // Sheets appear in the order they are added, so the charts' sheet takes its place here
    // although it is filled at the end.
    charts_ = workbook_add_worksheet(wb_, "Charts");
    points_.start(*this, "Points", named(TableKind::points, {integer_, integer_, damage_, damage_, damage_, damage_, damage_}));
    std::vector<Column> levels = named(TableKind::levels, {integer_, integer_, integer_, damage_, damage_, damage_});
    // This relies on redtv being the last of the named columns.
    if (!economics_) levels.pop_back();  // redtv
    // With redtv present these become columns 6 to 10 of a single run's sheet. reduction_chart()
    // finds its values by such numbers, so a change of order here must be made there too.
    if (costs_ != nullptr) {
      for (const char* name : {"first_cost", "annual_om", "annual_cost", "net_benefit"}) levels.push_back({name, damage_});
      levels.push_back({"bcr", bcr_});
    }
    levels_.start(*this, "Levels", std::move(levels));
    years_.start(*this, "Years", named(TableKind::years, {integer_, integer_, year_factor_, year_factor_, year_factor_}));
    // crf is not in the report: it keeps the spreadsheet's general format.
    economics_sheet_.start(*this, "Economics",
                           named(TableKind::economics, {integer_, rate_, rate_, integer_, nullptr, ratio_sum_, alpha_}));
    run_sheet_ = workbook_add_worksheet(wb_, batch_ ? "Runs" : "Run");
    if (charts_ == nullptr || run_sheet_ == nullptr) failed_ = true;
  }

  void write_case(const CaseView& c) {
    // Counted even after a failure and past the charted cases, since the note on the charts' sheet
    // and the run's sheet give this total.
    ++cases_;
    if (failed_) return;
    const CaseProgress& p = c.progress();
    // The summary has columns for no more than max_levels levels.
    const int levels = std::min(c.levels(), max_levels);
    const bool worth_known = costs_ != nullptr && p.total_value;
    const CaseWorth worth = worth_known ? case_worth(c, *costs_) : CaseWorth{};

    summary_.next_row();
    summary_.integer(p.number);
    summary_.text(as_utf8(c.title()));
    summary_.real(p.damage ? c.SUMBEFORE() : not_stored);
    // Runs over all the level columns, not just the case's own. Missing levels still move the
    // column on, so that "best" lands under its header.
    for (int k = 1; k <= max_levels; ++k) {
      const bool level = k <= levels;
      const LevelWorth& w = worth.levels[static_cast<std::size_t>(k - 1)];
      if (level) {
        summary_.integer(c.YEARS(k));
      } else {
        // An integer has no value that stands for a blank, so the cell is passed over instead.
        summary_.skip();
      }
      summary_.real(level ? c.SUMRESID(k) : not_stored);
      summary_.real(level ? c.REDPV(k) : not_stored);
      if (economics_) summary_.real(level ? c.REDTV(k) : not_stored);
      if (costs_ != nullptr) {
        summary_.number(level ? w.annual_cost : no_worth);
        summary_.number(level ? w.net_benefit : no_worth);
        summary_.number(level ? w.bcr : no_worth);
      }
    }
    if (costs_ != nullptr) {
      if (worth.best) {
        summary_.integer(*worth.best);
      } else {
        summary_.skip();
      }
    }

    ChartedCase chart;
    const bool charted = cases_ <= charted_cases;
    if (charted) {
      chart.label = batch_ ? deck_ + ", case " + std::to_string(p.number) : "Case " + std::to_string(p.number);
      chart.title = as_utf8(c.title());
      // The table's row is the one written last, so the case starts on the next. On a fresh sheet
      // that is row 1, under the header; after a first case of 8 points the second starts at row
      // 9.
      chart.first_point = points_.row + 1;
      chart.points = c.points();
      chart.first_level = levels_.row + 1;
      chart.damage = p.damage;
    }
    for (int j = 1; j <= c.points(); ++j) {
      points_.next_row();
      points_.integer(p.number);
      points_.integer(j);
      points_.real(c.FREQ(j));
      points_.real(c.DMG(j));
      points_.real(c.AVGDMG(j));
      points_.real(c.DISFREQ(j));
      points_.real(c.BEFORE(j));
      if (charted) {
        // Written as a negation so that a NaN counts as not above 0 too. One such point is enough
        // to give the whole chart a linear axis, as a logarithm needs positive values.
        if (!(c.FREQ(j) > 0)) chart.logarithmic = false;
        // An infinite or NaN damage would spoil the height of the marks.
        if (std::isfinite(c.DMG(j))) chart.top = std::max(chart.top, static_cast<double>(c.DMG(j)));
      }
    }
    const std::span<const CostRow> rows = costs_ != nullptr ? costs_->of_case(p.number) : std::span<const CostRow>();
    for (int k = 1; k <= levels; ++k) {
      levels_.next_row();
      levels_.integer(p.number);
      levels_.integer(k);
      levels_.integer(c.YEARS(k));
      levels_.real(c.SUMRESID(k));
      levels_.real(c.REDPV(k));
      if (economics_) levels_.real(c.REDTV(k));
      if (costs_ != nullptr) {
        // Costs are matched by return period, not by position, so the cost rows may be in another
        // order than the levels. A level without a cost row passes no_worth for its two cost
        // columns.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const CostRow& r) { return r.years == c.YEARS(k); });
        const LevelWorth& w = worth.levels[static_cast<std::size_t>(k - 1)];
        levels_.number(row != rows.end() ? row->first_cost : no_worth);
        levels_.number(row != rows.end() ? row->annual_om : no_worth);
        levels_.number(w.annual_cost);
        levels_.number(w.net_benefit);
        levels_.number(w.bcr);
      }
      if (charted) {
        chart.years.push_back(c.YEARS(k));
        chart.thresholds.push_back(c.YEARS(k) > 0 ? level_threshold(c.YEARS(k)) : 0.0f);
      }
    }
    // The card is stored before the results that depend on it, so a case cut short can have a row
    // here with later values missing.
    if (p.economic_card) {
      economics_sheet_.next_row();
      economics_sheet_.integer(p.number);
      economics_sheet_.real(c.G());
      economics_sheet_.real(c.I());
      economics_sheet_.integer(c.N());
      economics_sheet_.real(p.crf ? c.CRF() : not_stored);
      economics_sheet_.real(p.ratio_sum ? c.SUMRATIO() : not_stored);
      economics_sheet_.real(p.alpha ? c.ALPHA() : not_stored);
    }
    for (int n = 1; n <= p.years; ++n) {
      years_.next_row();
      years_.integer(p.number);
      years_.integer(n);
      years_.real(c.GROW(n));
      years_.real(c.DISC(n));
      years_.real(c.RATIO(n));
    }
    // The charts wait until the end because the note above them, which goes into the sheet's first
    // row, needs the total number of cases.
    if (charted) charted_.push_back(std::move(chart));
  }

  // The charts, the ending, the filters and the properties must all be in place before close(),
  // since the library forms the file there. close() runs after a failure as well, to remove the
  // scratch file and tell the sink.
  void end(int status, std::string_view text) {
    if (!failed_) {
      write_charts();
      write_run(status, text);
      for (Table* t : {&summary_, &points_, &levels_, &years_, &economics_sheet_}) t->finish();
      set_properties(status);
    }
    close();
  }

  void end_batch(std::span<const DeckEnding> decks) {
    if (!failed_) {
      write_charts();
      write_runs(decks);
      for (Table* t : {&summary_, &points_, &levels_, &years_, &economics_sheet_}) t->finish();
      set_batch_properties(decks);
    }
    close();
  }

 private:
  void close() {
    if (wb_ != nullptr) {
      // The library frees the workbook here even when it reports an error. Setting the pointer to
      // null keeps the destructor from closing it a second time.
      if (workbook_close(wb_) != LXW_NO_ERROR) failed_ = true;
      wb_ = nullptr;
    }
    // The bytes are copied after the library has finished the file and before the file is removed.
    // Copying can itself fail, so the sink is told last.
    if (!failed_) hand_on();
    (void)platform::remove_file(scratch_);
    if (failed_) sink_.fail();
  }

  struct Column {
    std::string name;
    lxw_format* format;
  };

  // One of the run's tables, over as many sheets as its rows need, each
  // with the header row and its rows in order.
  struct Table {
    std::string name;
    std::vector<Column> columns;
    std::vector<lxw_worksheet*> sheets;
    lxw_row_t row = 0;  // the row written last on the current sheet
    // The column the next value goes to.
    lxw_col_t column = 0;
    WorkbookBook* book = nullptr;

    void start(WorkbookBook& b, std::string sheet_name, std::vector<Column> c) {
      book = &b;
      name = std::move(sheet_name);
      columns = std::move(c);
      // This moves the other columns one to the right; first_column() gives the charts the same
      // shift.
      if (book->batch_) columns.insert(columns.begin(), {"deck", nullptr});
      add_sheet();
    }
    void add_sheet() {
      // The sheets are named "Points", "Points 2", "Points 3" and so on.
      const std::string sheet = sheets.empty() ? name : name + " " + std::to_string(sheets.size() + 1);
      lxw_worksheet* ws = workbook_add_worksheet(book->wb_, sheet.c_str());
      if (ws == nullptr) {
        book->failed_ = true;
        return;
      }
      sheets.push_back(ws);
      // Row 0 is the header, written just below; next_row() then moves to row 1.
      row = 0;
      worksheet_freeze_panes(ws, 1, 0);
      for (lxw_col_t k = 0; k < columns.size(); ++k) {
        book->check(worksheet_write_string(ws, 0, k, columns[k].name.c_str(), book->header_));
        const std::string& n = columns[k].name;
        // The width follows the header's length, with a least width: "sumbefore" has 9 letters and
        // gets 11, "case" gets 10.
        const double width = n == "title" ? 40 : n == "deck" ? 24 : std::max<double>(10, static_cast<double>(n.size()) + 2);
        worksheet_set_column(ws, k, k, width, nullptr);
      }
    }
    void next_row() {
      if (book->failed_) return;
      // LXW_ROW_MAX is 1048576, so the last usable row is 1048575. When the next row would pass
      // it, a new sheet starts and resets `row` to 0, and the step below leads to the row under
      // the new header.
      if (row + 1 >= LXW_ROW_MAX) add_sheet();
      ++row;
      column = 0;
      if (book->batch_) text(book->deck_);
    }
    lxw_worksheet* sheet() const { return sheets.empty() ? nullptr : sheets.back(); }
    // A cell takes its format from its column, so values have to be written in the order of the
    // columns.
    lxw_format* format() const { return column < columns.size() ? columns[column].format : nullptr; }
    void skip() { ++column; }
    void integer(long long v) { number(static_cast<double>(v)); }
    // A value that is not finite has no decimal text to go through, so it skips cell_value().
    void real(float v) { number(std::isfinite(v) ? cell_value(v) : no_worth); }
    void number(double v) {
      // A number cell cannot hold NaN or infinity. Such a value leaves its cell blank, but the
      // column still moves on, so the values after it stay under their own headers.
      if (!book->failed_ && std::isfinite(v)) book->check(worksheet_write_number(sheet(), row, column, v, format()));
      ++column;
    }
    void text(const std::string& v) {
      if (!book->failed_) book->check(worksheet_write_string(sheet(), row, column, v.c_str(), format()));
      ++column;
    }
    // Each sheet's rows with a filter on its header.
    void finish() {
      for (std::size_t s = 0; s < sheets.size(); ++s) {
        // A sheet followed by another one is full, so its filter reaches the last possible row.
        // The last sheet ends at the row written last.
        const lxw_row_t last = s + 1 < sheets.size() ? LXW_ROW_MAX - 1 : row;
        worksheet_autofilter(sheets[s], 0, 0, last, static_cast<lxw_col_t>(columns.size() - 1));
      }
    }
  };

  // One format for each number format: the library looks up a format
  // equal to another one's each time a cell of it is written.
  lxw_format* format(const std::string& number = {}) {
    // Without a number format the caller gets a new format that is not kept for sharing. open()
    // makes the header's bold, which must not reach the number cells.
    if (!number.empty()) {
      for (const auto& [text, f] : number_formats_) {
        if (text == number) return f;
      }
    }
    lxw_format* f = workbook_add_format(wb_);
    if (f == nullptr) {
      failed_ = true;
    } else if (!number.empty()) {
      format_set_num_format(f, number.c_str());
      number_formats_.emplace_back(number, f);
    }
    return f;
  }

  // Pairs names and formats by position, so there must be no more formats than the table has
  // names. A null format leaves the column in the general one.
  std::vector<Column> named(TableKind table, std::initializer_list<lxw_format*> formats) {
    std::vector<Column> columns;
    const std::span<const char* const> names = column_names(table);
    std::size_t k = 0;
    for (lxw_format* f : formats) columns.push_back({names[k++], f});
    return columns;
  }

  // Errors are remembered and not thrown: one is enough to mark the workbook as failed, and no
  // later success clears it.
  void check(lxw_error e) {
    if (e != LXW_NO_ERROR) failed_ = true;
  }

  void write_charts() {
    lxw_worksheet* ws = charts_;
    std::string note;
    if (cases_ == 0) {
      note = "No case was read.";
    } else if (cases_ <= charted_cases) {
      note = std::string("Charts of every case of the ") + whole() + " (" + std::to_string(cases_) + ").";
    } else {
      note = "The charts stop at case " + std::to_string(charted_cases) + " of the " + whole() + "'s " +
             std::to_string(cases_) + " cases; every case is in the sheets Summary, Points, Levels and Years.";
    }
    check(worksheet_write_string(ws, 0, 0, note.c_str(), header_));
    lxw_row_t block = first_block_row;
    for (const ChartedCase& c : charted_) {
      const std::string title = c.label + ": " + c.title;
      check(worksheet_write_string(ws, block, 0, title.c_str(), header_));
      // The levels' marks: a vertical line at each level's frequency,
      // from no damage to the highest of the curve.
      std::vector<lxw_row_t> marks;
      // These headers share the row of the block's title, so they are written before the marks
      // below, as rows must go from the top down.
      if (!c.years.empty()) {
        const char* names[] = {"years", "freq", "dmg"};
        for (lxw_col_t k = 0; k < 3; ++k) check(worksheet_write_string(ws, block, marks_column + k, names[k], header_));
      }
      lxw_row_t r = block + 1;
      // A level takes two rows, marked or not, and has its entry in `marks`, so marks[k] belongs
      // to level k. In the block at row 2 the pairs start at rows 3, 5 and 7. A block of 18 rows
      // has room under its title row for 8 such pairs; more levels would need a larger
      // chart_block_rows.
      for (std::size_t k = 0; k < c.years.size(); ++k) {
        marks.push_back(r);
        if (!(c.thresholds[k] > 0)) {
          r += 2;
          continue;
        }
        // Two points of equal frequency, one at no damage and one at the top, make the line
        // vertical.
        for (const double dmg : {0.0, c.top}) {
          check(worksheet_write_number(ws, r, marks_column, c.years[k], integer_));
          check(worksheet_write_number(ws, r, marks_column + 1, cell_value(c.thresholds[k]), nullptr));
          check(worksheet_write_number(ws, r, marks_column + 2, dmg, damage_));
          ++r;
        }
      }
      // With no points the range would end a row before its start.
      if (c.points > 0) curve_chart(c, block, marks);
      if (c.damage && !c.years.empty()) reduction_chart(c, block);
      block += chart_block_rows;
    }
  }

  // A chart of the case, titled; null when it cannot be had.
  lxw_chart* new_chart(std::uint8_t type, const ChartedCase& c, const char* what) {
    lxw_chart* chart = workbook_add_chart(wb_, type);
    if (chart == nullptr) {
      failed_ = true;
      return nullptr;
    }
    const std::string title = c.label + ": " + what;
    chart_title_set_name(chart, title.c_str());
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    return chart;
  }

  void curve_chart(const ChartedCase& c, lxw_row_t block, const std::vector<lxw_row_t>& marks) {
    lxw_chart* chart = new_chart(LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS, c, "damage and frequency");
    if (chart == nullptr) return;
    lxw_chart_series* curve = chart_add_series(chart, nullptr, nullptr);
    // Ranges include both ends: 8 points from row 1 end at row 8.
    const lxw_row_t last_point = c.first_point + static_cast<lxw_row_t>(c.points) - 1;
    // In a single run the Points sheet has the case, the point's number, the frequency and the
    // damage in columns 0 to 3. A batch's deck column makes the last two 3 and 4.
    const lxw_col_t freq = 2 + first_column(), dmg = 3 + first_column();
    chart_series_set_categories(curve, "Points", c.first_point, freq, last_point, freq);
    chart_series_set_values(curve, "Points", c.first_point, dmg, last_point, dmg);
    chart_series_set_name(curve, "damage");
    for (std::size_t k = 0; k < c.years.size(); ++k) {
      if (!(c.thresholds[k] > 0)) continue;  // no frequency to mark
      lxw_chart_series* mark = chart_add_series(chart, nullptr, nullptr);
      // A scatter chart takes its horizontal values from the categories: here the two frequency
      // cells, with the two damage cells as the heights.
      chart_series_set_categories(mark, "Charts", marks[k], marks_column + 1, marks[k] + 1, marks_column + 1);
      chart_series_set_values(mark, "Charts", marks[k], marks_column + 2, marks[k] + 1, marks_column + 2);
      const std::string name = level_name(c.years[k]);
      chart_series_set_name(mark, name.c_str());
      chart_series_set_marker_type(mark, LXW_CHART_MARKER_NONE);
      lxw_chart_line line{};
      line.color = level_colours[k % level_colours.size()];
      line.width = 1.5f;
      line.dash_type = LXW_CHART_LINE_DASH_DASH;
      chart_series_set_line(mark, &line);
    }
    // Frequency on a logarithmic axis falling from left to right, as the
    // report's rows run, where every frequency is above 0.
    lxw_chart_axis* x = chart->x_axis;
    chart_axis_set_name(x, "Exceedance frequency (per cent per year)");
    if (c.logarithmic) chart_axis_set_log_base(x, 10);
    chart_axis_set_reverse(x);
    // The damage axis stays at the left, at the most frequent end.
    chart_axis_set_crossing_max(x);
    chart_axis_set_name(chart->y_axis, "Damage (10**6)");
    // One row down, so that the block's title stays visible above the chart.
    check(worksheet_insert_chart(charts_, block + 1, 0, chart));
  }

  void reduction_chart(const ChartedCase& c, lxw_row_t block) {
    lxw_chart* chart = new_chart(LXW_CHART_COLUMN, c, "reduction by level");
    if (chart == nullptr) return;
    const lxw_row_t last = c.first_level + static_cast<lxw_row_t>(c.years.size()) - 1;
    // redpv, then redtv, then with costs the annual cost and the net benefit.
    std::vector<std::pair<lxw_col_t, const char*>> shown{{4, "redpv"}};
    if (economics_) shown.push_back({5, "redtv"});
    // Columns 8 and 9 hold these values just when redtv is there; without it they would lie one
    // column to the left.
    if (economics_ && costs_ != nullptr) {
      shown.push_back({8, "annual_cost"});
      shown.push_back({9, "net_benefit"});
    }
    const lxw_col_t years = 2 + first_column();
    for (const auto& [at, name] : shown) {
      const lxw_col_t column = at + first_column();
      lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
      chart_series_set_categories(s, "Levels", c.first_level, years, last, years);
      chart_series_set_values(s, "Levels", c.first_level, column, last, column);
      chart_series_set_name(s, name);
    }
    chart_axis_set_name(chart->x_axis, "Return period of the level (years)");
    // Below the bars, a negative net benefit's too.
    chart_axis_set_label_position(chart->x_axis, LXW_CHART_AXIS_LABEL_POSITION_LOW);
    chart_axis_set_name(chart->y_axis, "10**6");
    // Inserted on the same row as the curve's chart, to the right of it.
    check(worksheet_insert_chart(charts_, block + 1, reduction_chart_column, chart));
  }

  // How the run ended, and what it was run on.
  void write_run(int status, std::string_view text) {
    lxw_worksheet* ws = run_sheet_;
    worksheet_set_column(ws, 0, 0, 12, nullptr);
    worksheet_set_column(ws, 1, 1, 60, nullptr);
    lxw_row_t r = 0;
    // Numbers become number cells and text becomes string cells. An empty text leaves its cell
    // blank, but the row with its name is still written.
    const auto line = [&](const char* name, auto value) {
      check(worksheet_write_string(ws, r, 0, name, header_));
      if constexpr (std::is_arithmetic_v<decltype(value)>) {
        check(worksheet_write_number(ws, r, 1, static_cast<double>(value), integer_));
      } else {
        if (!value.empty()) check(worksheet_write_string(ws, r, 1, value.c_str(), nullptr));
      }
      ++r;
    };
    line("program", std::string("floodeval"));
    line("version", run_.version);
    line("deck", run_.deck ? as_utf8(*run_.deck) : std::string());
    if (run_.pvopt) {
      line("pvopt", *run_.pvopt);
    } else {
      line("pvopt", std::string());
    }
    line("cases", cases_);
    line("status", status);
    // The ending's lines, one a row.
    const std::string ending = as_utf8(text);
    std::size_t at = 0;
    const char* name = "end";
    // The body runs once even for an empty ending, so the "end" row is there in any case. For
    // "a\nb" it writes "a" beside "end" and "b" beside an empty name; a line break at the very end
    // adds no further row. When no break is left, find() gives npos and the minimum turns that
    // into the text's end.
    do {
      const std::size_t stop = std::min(ending.find('\n', at), ending.size());
      line(name, ending.substr(at, stop - at));
      name = "";
      at = stop + 1;
    } while (at < ending.size());
  }

  // Each deck's ending, as runs.csv gives it.
  void write_runs(std::span<const DeckEnding> decks) {
    lxw_worksheet* ws = run_sheet_;
    worksheet_freeze_panes(ws, 1, 0);
    const double widths[] = {24, 8, 60};
    const char* names[] = {"deck", "status", "message"};
    for (lxw_col_t k = 0; k < 3; ++k) {
      worksheet_set_column(ws, k, k, widths[k], nullptr);
      check(worksheet_write_string(ws, 0, k, names[k], header_));
    }
    // Stays 0 when there are no decks, and the filter then covers the header alone.
    lxw_row_t r = 0;
    for (const DeckEnding& d : decks) {
      ++r;
      check(worksheet_write_string(ws, r, 0, as_utf8(d.deck).c_str(), nullptr));
      check(worksheet_write_number(ws, r, 1, d.status, integer_));
      if (!d.message.empty()) check(worksheet_write_string(ws, r, 2, as_utf8(d.message).c_str(), nullptr));
    }
    worksheet_autofilter(ws, 0, 0, r, 2);
  }

  void set_batch_properties(std::span<const DeckEnding> decks) {
    std::size_t failed = 0;
    // The comparison adds 1 for a status other than 0.
    for (const DeckEnding& d : decks) failed += d.status != 0;
    const std::string count = std::to_string(decks.size()) + (decks.size() == 1 ? " deck" : " decks");
    set_properties("floodeval: a batch of " + count, "The batch ran " + count + "; " + std::to_string(failed) + " failed.");
  }

  const char* whole() const { return batch_ ? "batch" : "run"; }
  // The deck's column comes first in a batch's tables.
  lxw_col_t first_column() const { return batch_ ? 1 : 0; }

  void set_properties(int status) {
    set_properties("floodeval" + (run_.deck ? ": " + as_utf8(*run_.deck) : std::string()),
                   "The run ended with status " + std::to_string(status) + ".");
  }

  void set_properties(const std::string& title, const std::string& comments) {
    const std::string author = "floodeval " + run_.version;
    lxw_doc_properties properties{};
    // The library's fields are plain char pointers. The strings are locals that live past the call
    // below, which copies them.
    properties.title = const_cast<char*>(title.c_str());
    properties.author = const_cast<char*>(author.c_str());
    properties.comments = const_cast<char*>(comments.c_str());
    properties.created = fixed_time;
    check(workbook_set_properties(wb_, &properties));
  }

  // The workbook's bytes to the export's file, a piece at a time.
  void hand_on() {
    // The scratch file is complete only after workbook_close(), so this must not be called
    // earlier.
    platform::ReadOnlyFile file = platform::ReadOnlyFile::open(scratch_);
    std::string piece(std::size_t{1} << 16, '\0');
    while (file.ok()) {
      const platform::ReadResult r = file.read(piece.data(), piece.size());
      sink_.put(std::string_view(piece.data(), r.count));
      // A piece shorter than asked for ends the copy as well as the end-of-file mark does.
      if (r.end_of_file || r.count < piece.size()) break;
    }
    // Some pieces may have reached the sink before a read fails. Setting failed_ makes close()
    // tell the sink that they are not the whole export.
    if (!file.ok()) failed_ = true;
  }

  std::string scratch_;
  std::string folder_;
  ExportSink& sink_;
  lxw_workbook* wb_ = nullptr;
  bool failed_ = false;
  bool batch_ = false;
  std::string deck_;  // a batch's deck whose cases are being written
  RunHeader run_;
  bool economics_ = false;
  const LevelCosts* costs_ = nullptr;
  int cases_ = 0;
  // Some of these can be the same pointer, as columns with equal decimals share a format; changing
  // one then changes the others.
  lxw_format* header_ = nullptr;
  lxw_format* integer_ = nullptr;
  lxw_format* damage_ = nullptr;
  lxw_format* year_factor_ = nullptr;
  lxw_format* ratio_sum_ = nullptr;
  lxw_format* alpha_ = nullptr;
  lxw_format* rate_ = nullptr;
  lxw_format* bcr_ = nullptr;
  Table summary_, points_, levels_, years_, economics_sheet_;
  lxw_worksheet* charts_ = nullptr;
  lxw_worksheet* run_sheet_ = nullptr;
  std::vector<ChartedCase> charted_;
  std::vector<std::pair<std::string, lxw_format*>> number_formats_;
};

WorkbookExport::WorkbookExport(std::string scratch, ExportSink& sink)
    : book_(std::make_unique<WorkbookBook>(std::move(scratch), sink)) {}
// Defined here because unique_ptr needs the complete WorkbookBook to delete it.
WorkbookExport::~WorkbookExport() = default;

void WorkbookExport::begin(const RunHeader& run) { book_->begin(run); }
void WorkbookExport::write_case(const CaseView& c) { book_->write_case(c); }
void WorkbookExport::end(int status, std::string_view text) { book_->end(status, text); }

BatchWorkbook::BatchWorkbook(std::string scratch, ExportSink& sink, std::string version)
    : book_(std::make_unique<WorkbookBook>(std::move(scratch), sink, true)) {
  // The sheets are made at once, so a batch without any deck still gives a workbook with its
  // headers.
  book_->begin_batch(std::move(version));
}
BatchWorkbook::~BatchWorkbook() = default;

void BatchWorkbook::begin_deck(std::string_view deck) { book_->begin_deck(deck); }
void BatchWorkbook::write_case(const CaseView& c) { book_->write_case(c); }
void BatchWorkbook::end(std::span<const DeckEnding> decks) { book_->end_batch(decks); }

namespace {

// `make(scratch, sink)` makes the workbook; its bytes go to `file`, whole.
template <class Make>
std::string save_workbook(const std::string& file, const Make& make) {
  platform::OutputFile out;
  // The file is claimed before the workbook is made, so a refused or busy one costs no work and
  // leaves no scratch file.
  switch (out.create(file)) {
    case platform::OutputFile::Opened::ready: break;
    case platform::OutputFile::Opened::refused: return "cannot create the workbook '" + file + "'";
    case platform::OutputFile::Opened::in_use: return "the workbook '" + file + "' is in use by another run";
  }
  OutputFileSink sink(out);
  make(workbook_scratch_name(file), sink);
  // The library's failures and those of writing the file both have to show here, as `make` returns
  // nothing.
  if (!out.close()) return "the workbook '" + file + "' could not be written whole";
  return {};
}

}  // namespace

std::string save_run_workbook(const RunTables& tables, const RunHeader& run, int status, std::string_view text,
                              const std::string& file) {
  return save_workbook(file, [&](const std::string& scratch, ExportSink& sink) {
    WorkbookBook book(scratch, sink);
    book.begin(run);
    // The kept cases take the same path as those of a live run, in the order the tables give them.
    tables.each_case([&](const CaseView& c) { book.write_case(c); });
    book.end(status, text);
  });
}

std::string save_batch_workbook(std::span<const BatchWorkbookDeck> decks, const std::string& version,
                                const std::string& file) {
  return save_workbook(file, [&](const std::string& scratch, ExportSink& sink) {
    BatchWorkbook book(scratch, sink, version);
    std::vector<DeckEnding> endings;
    for (const BatchWorkbookDeck& d : decks) {
      // Must come before the deck's cases, which would otherwise carry the previous deck's name.
      book.begin_deck(d.ending.deck);
      d.tables->each_case([&](const CaseView& c) { book.write_case(c); });
      // Collected in the order of the decks, which becomes the order of the rows on the sheet
      // "Runs".
      endings.push_back(d.ending);
    }
    book.end(endings);
  });
}

}  // namespace floodeval::analysis
