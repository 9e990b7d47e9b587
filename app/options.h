// The command line's options. Every argument that is not an option is a
// file name, handed on to the record layer in its order, so a command line
// without options means what it always meant.
//
// Long options begin with "--" and may carry their argument as the next
// argument or after "=" ("--check deck.dat", "--check=deck.dat"). The short
// forms are exact arguments ("-h", "-V"): any other argument that begins
// with a single "-", and "-" itself, stays a file name. "--" ends the
// options; an argument beginning with "--" that names no option is a
// usage error. Options may stand before, between or after the file names.
//
// With --batch the export options take no argument (each deck's export is
// named after it in OUTDIR: the member then holds the option's own name),
// and "-j" is an option; without it "-j" stays a file name, as before.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/exports/export_files.h"

namespace floodeval::app {

enum class Action { run, help, version, check, write_deck, batch, compare, usage_error };

struct Options {
  Action action = Action::run;
  std::vector<std::string> files;  // the arguments that are not options
  std::string check_deck;          // --check DECK
  std::string write_deck_study;    // --write-deck STUDY DECK (the deck is the one file name)
  std::string json_file;           // --json FILE: the run as one JSON document
  std::string csv_file;            // --csv FILE: the summary table
  std::string html_file;           // --html FILE: the page of charts and tables
  std::string xlsx_file;           // --xlsx FILE: the workbook of sheets and charts
  std::string costs_file;          // --costs COSTS: what each level costs, for the exports
  std::string batch_folder;        // --batch OUTDIR: every file name a deck, run into OUTDIR
  std::string compare_old;         // --compare OLD NEW: the archived report (NEW is the file name)
  std::string compare_archive;     // --compare-with ARCHIVE: with --batch, the reports to compare with
  std::string jobs;                // -j N, --jobs N: with --batch, the runs at once
  std::string error;               // the usage error's text, without a line end
};

// One row per option. An option that takes an argument names it (DECK,
// FILE) and the member that receives it; an option with an action other
// than `run` asks for that action.
struct OptionRow {
  std::string_view long_name;   // without its "--"
  std::string_view short_name;  // "-h", or empty
  std::string_view argument;    // e.g. "FILE"; empty for a flag
  std::string Options::*value;  // receives the argument; null for a flag
  Action action;
  std::string_view help;        // one line of --help
};

std::span<const OptionRow> option_table();

// The first of --help and --version decides, and a usage error before it
// wins; --check wants exactly its deck and no file names, --compare its
// two reports, --batch at least one deck.
Options parse_options(std::span<const std::string_view> arguments);

// The exports the options ask for, in the table's order, each named by
// its option ("--json"). With --batch the files are named for each deck.
std::vector<analysis::ExportFileRequest> exports_asked(const Options& options);

// What --help writes: usage, the two file arguments, one line per option,
// the exit statuses in brief.
std::string help_text();

// "floodeval X.Y.Z" and a line feed.
std::string version_text();

}  // namespace floodeval::app
