/*
 * Turns the command line into an Options value and writes the help and version texts. One static
 * table of option rows drives the parser, the help listing and the choice of exports, and a row's
 * pointer to an Options member both says where the argument goes and serves as the row's identity
 * in comparisons. The parser first looks ahead for --batch, then goes through the arguments once,
 * and checks combinations only after that, because options may stand in any order. A mistake comes
 * back as an Options value with the usage_error action and its text; nothing is printed here.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "floodeval/version.h"

namespace floodeval::app {
namespace {

// The order shows: --help lists the rows in it and exports_asked follows it. A row with a member
// and Action::run leaves the action alone and gets the parser's checks for an empty or repeated
// value. The array size must be kept equal to the number of rows, since a larger one still
// compiles and leaves blank rows at the end.
constexpr std::array<OptionRow, 13> rows{{
    {"help", "-h", "", nullptr, Action::help, "show this help and exit"},
    {"version", "-V", "", nullptr, Action::version, "show the version and exit"},
    {"check", "", "DECK", &Options::check_deck, Action::check,
     "report common mistakes in DECK; no report is written"},
    {"write-deck", "", "STUDY", &Options::write_deck_study, Action::write_deck,
     "write DECK from the table STUDY (JSON or CSV)"},
    {"json", "", "FILE", &Options::json_file, Action::run, "also write the run's values to FILE as JSON"},
    {"csv", "", "FILE", &Options::csv_file, Action::run, "also write a summary table to FILE as CSV"},
    {"html", "", "FILE", &Options::html_file, Action::run, "also write a page of charts and tables to FILE"},
    {"xlsx", "", "FILE", &Options::xlsx_file, Action::run, "also write a workbook of sheets and charts to FILE"},
    {"costs", "", "COSTS", &Options::costs_file, Action::run,
     "with an export: each level's cost from COSTS (CSV or JSON)"},
    {"batch", "", "OUTDIR", &Options::batch_folder, Action::batch,
     "run every DECK, each report to OUTDIR/<stem>.report"},
    {"jobs", "-j", "N", &Options::jobs, Action::run, "with --batch: N runs at once (default: every processor)"},
    {"compare-with", "", "ARCHIVE", &Options::compare_archive, Action::run,
     "with --batch: compare with ARCHIVE's report of each stem"},
    {"compare", "", "OLD", &Options::compare_old, Action::compare,
     "compare the report NEW with the archived report OLD"},
}};

// The export each export option asks for.
struct ExportOption {
  std::string Options::*value;
  analysis::ExportKind kind;
};
// The workbook is not listed, so the parser's batch branch and exports_asked each name xlsx_file
// separately.
constexpr ExportOption export_options[] = {{&Options::json_file, analysis::ExportKind::json},
                                           {&Options::csv_file, analysis::ExportKind::csv},
                                           {&Options::html_file, analysis::ExportKind::html}};

// A flag's null member pointer equals none of the entries, so --help and --version give false.
bool is_export(const OptionRow& row) {
  return std::any_of(std::begin(export_options), std::end(export_options),
                     [&](const ExportOption& e) { return e.value == row.value; });
}

// Whether --batch is among the options, which changes how others are read.
bool asks_for_batch(std::span<const std::string_view> arguments) {
  for (const std::string_view argument : arguments) {
    // After "--" a "--batch" is a file name and must not change how the rest is read.
    if (argument == "--") return false;
    if (argument == "--batch" || argument.starts_with("--batch=")) return true;
  }
  return false;
}

const OptionRow* find_long(std::string_view name) {
  for (const OptionRow& row : rows) {
    if (row.long_name == name) return &row;
  }
  return nullptr;
}

const OptionRow* find_short(std::string_view argument, bool batch) {
  for (const OptionRow& row : rows) {
    // Without --batch the row is passed over, so "-j" ends up among the file names. The long form
    // --jobs is still found and is refused at the end of parse_options.
    if (row.value == &Options::jobs && !batch) continue;
    if (!row.short_name.empty() && row.short_name == argument) return &row;
  }
  return nullptr;
}

// Gives the first row with the action, so it names an option properly only for actions other than
// run, which several rows share. The callers make sure of that first.
std::string action_option(Action action) {
  for (const OptionRow& row : rows) {
    if (row.action == action) return "--" + std::string(row.long_name);
  }
  return {};
}

// Starts from a fresh Options, so nothing parsed before the mistake is handed on.
Options usage_error(std::string text) {
  Options o;
  o.action = Action::usage_error;
  o.error = std::move(text) + " (see 'floodeval --help')";
  return o;
}

}  // namespace

std::span<const OptionRow> option_table() { return rows; }

Options parse_options(std::span<const std::string_view> arguments) {
  Options o;
  const bool batch = asks_for_batch(arguments);
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (options_ended) {
      o.files.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const OptionRow* row = nullptr;
    std::string_view name = argument;
    std::string_view attached;
    // Kept apart from the text, because "--json=" attaches an empty value, which is refused as
    // naming no FILE, while "--json" alone takes the next argument.
    bool has_attached = false;
    if (argument.starts_with("--")) {
      name = argument.substr(2);
      // Only the first "=" splits: "--json=a=b.json" gives the name "json" and the value
      // "a=b.json".
      if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
        attached = name.substr(equals + 1);
        name = name.substr(0, equals);
        has_attached = true;
      }
      row = find_long(name);
      if (row == nullptr) return usage_error("unknown option '" + std::string(argument) + "'");
    } else {
      row = find_short(argument, batch);
      if (row == nullptr) {
        o.files.emplace_back(argument);
        continue;
      }
    }
    // Messages use the long name even when the short form was typed, so "-j" is reported as
    // "--jobs".
    const std::string shown = "--" + std::string(row->long_name);
    std::string_view value;
    if (batch && (is_export(*row) || row->value == &Options::xlsx_file)) {
      // With --batch an export is a flag: each deck's goes beside its
      // report, and the workbook, of every deck, is OUTDIR/summary.xlsx.
      if (has_attached) {
        if (row->value == &Options::xlsx_file) {
          return usage_error("with --batch, --xlsx takes no FILE: the workbook of every deck goes to "
                             "OUTDIR/summary.xlsx");
        }
        return usage_error("with --batch, " + shown + " takes no FILE: each deck's goes to OUTDIR/<stem>." +
                           std::string(row->long_name));
      }
      if (!(o.*(row->value)).empty()) return usage_error("option '" + shown + "' is given twice");
      // Any text that is not empty would mark the flag as given; the repeat check above and the
      // export checks after the loop test only for that.
      o.*(row->value) = shown;
      continue;
    }
    if (row->value == nullptr) {
      if (has_attached) return usage_error("option '" + shown + "' takes no argument");
    } else if (has_attached) {
      value = attached;
    } else if (i + 1 < arguments.size()) {
      // Taken as it stands, even if it looks like an option: in "--json --csv" the file is named
      // "--csv".
      value = arguments[++i];
    } else {
      return usage_error("option '" + shown + "' needs a " + std::string(row->argument) + " argument");
    }
    if (row->value != nullptr && row->action == Action::run) {
      // A value of a run option (an export's file, --jobs, --compare-with):
      // named once, and named at all.
      if (value.empty()) return usage_error("option '" + shown + "' names no " + std::string(row->argument));
      if (!(o.*(row->value)).empty()) return usage_error("option '" + shown + "' is given twice");
    }
    if (row->value != nullptr) o.*(row->value) = value;
    // Returns at once, so later arguments are not looked at and the combination checks are
    // skipped: "-h --nosuch" shows the help, "--nosuch -h" is a usage error.
    if (row->action == Action::help || row->action == Action::version) {
      o.action = row->action;
      return o;
    }
    if (row->action != Action::run) {
      // Action::run is the default and here means that no action has been chosen yet. For "--check
      // a --batch out" the second option finds check already set and is refused.
      if (o.action != Action::run && o.action != row->action) {
        return usage_error("--" + std::string(row->long_name) + " cannot be given with " + action_option(o.action));
      }
      o.action = row->action;
    }
  }
  if (o.action == Action::check && !o.files.empty()) {
    return usage_error("--check reads one deck and takes no file names ('" + o.files.front() + "')");
  }
  // A check runs no run, so there is nothing to export.
  if (o.action == Action::check && !(o.json_file.empty() && o.csv_file.empty() && o.html_file.empty())) {
    return usage_error("--check writes no report, and no --json, --csv or --html file either");
  }
  const bool exports = !(o.json_file.empty() && o.csv_file.empty() && o.html_file.empty());
  if (o.action == Action::compare) {
    // run_program takes files.front() as NEW for this action, so the count must be settled here.
    if (o.files.size() != 1) return usage_error("--compare takes the archived report OLD and one report NEW");
    if (exports) return usage_error("--compare writes no --json, --csv or --html file");
  }
  // The workbook and the costs belong to one run's exports.
  if (!o.xlsx_file.empty() && o.action != Action::run && o.action != Action::write_deck &&
      o.action != Action::batch) {
    return usage_error(action_option(o.action) + " writes no --xlsx file: a workbook is the export of a run or a batch");
  }
  // --write-deck may take costs without an export; a run needs one, and the workbook counts.
  if (!o.costs_file.empty() && o.action != Action::write_deck) {
    if (o.action != Action::run) {
      return usage_error(action_option(o.action) + " takes no --costs: the costs price the levels of one run");
    }
    if (!exports && o.xlsx_file.empty()) {
      return usage_error("--costs needs an export (--json, --csv, --html or --xlsx): the report does not change");
    }
  }
  if (o.action != Action::batch && !o.compare_archive.empty()) return usage_error("--compare-with needs --batch");
  // Can only be judged after the loop, as --batch may follow --jobs. N stays text, and nothing
  // here checks that it is a number.
  if (o.action != Action::batch && !o.jobs.empty()) return usage_error("--jobs needs --batch");
  if (o.action == Action::batch && o.files.empty()) return usage_error("--batch needs at least one DECK");
  return o;
}

std::string help_text() {
  std::string text =
      "Usage: floodeval [OPTION]... [DECK [REPORT]]\n"
      "       floodeval --check DECK\n"
      "       floodeval --write-deck STUDY DECK\n"
      "       floodeval --batch OUTDIR [--json] [--csv] [--html] [--xlsx] [-j N]\n"
      "                 [--compare-with ARCHIVE] DECK...\n"
      "       floodeval --compare OLD NEW\n"
      "Evaluate flood-protection works: read the input deck DECK and write the\n"
      "report to REPORT. A name left out is asked for on the console.\n"
      "\n"
      "Options:\n";
  std::size_t width = 0;
  std::vector<std::string> left;
  for (const OptionRow& row : rows) {
    // Four blanks take the place of "-h, ", so the long names line up.
    std::string l = row.short_name.empty() ? "    " : std::string(row.short_name) + ", ";
    l += "--" + std::string(row.long_name);
    if (!row.argument.empty()) l += " " + std::string(row.argument);
    width = std::max(width, l.size());
    left.push_back(std::move(l));
  }
  // Added after the width is measured, so it must stay shorter than the widest row, or the
  // unsigned subtraction below would wrap around. The widest is "    --compare-with ARCHIVE" with
  // 26 characters; this one has 6 and gets 22 blanks before its help.
  left.emplace_back("    --");
  for (std::size_t i = 0; i < left.size(); ++i) {
    const std::string_view help = i < rows.size() ? rows[i].help : "end the options: later arguments are file names";
    text += "  " + left[i] + std::string(width - left[i].size() + 2, ' ') + std::string(help) + "\n";
  }
  text +=
      "\n"
      "Exit status: 0 after the END card or a check that found nothing;\n"
      "1 after an input, file or limit error (F reports), a power error, or a\n"
      "check that found a mistake; 2 for a usage error or a deck --check cannot\n"
      "open; 128 plus nn after floating-point error M61nn; 255 after a\n"
      "start-up error. --batch: 0 when every deck ran to its END card, 1 when\n"
      "any did not; --compare: 0 when the reports agree, 1 when they differ, 2\n"
      "when one cannot be read.\n"
      "\n"
      "See floodeval(1).\n";
  return text;
}

std::vector<analysis::ExportFileRequest> exports_asked(const Options& options) {
  std::vector<analysis::ExportFileRequest> asked;
  for (const OptionRow& row : rows) {
    for (const ExportOption& e : export_options) {
      // The members are compared first, so a flag's null pointer is never followed.
      if (e.value == row.value && !(options.*row.value).empty()) {
        asked.push_back({e.kind, options.*row.value, "--" + std::string(row.long_name)});
      }
    }
  }
  if (!options.xlsx_file.empty()) asked.push_back({analysis::ExportKind::workbook, options.xlsx_file, "--xlsx"});
  return asked;
}

std::string version_text() { return "floodeval " + std::string(version) + "\n"; }

}  // namespace floodeval::app
