/* floodeval: the evaluation of flood-protection works as a library.
 *
 * A run takes a deck's bytes and gives what the program gives for it: the
 * exit status, the report's bytes, what the run writes to standard output
 * and standard error, and, when asked for, the JSON, CSV and HTML exports
 * and the tables of every value the run stored. A batch runs many decks
 * and gives each deck's run and a row for each; a comparison takes two
 * reports and gives what differs between them. Nothing is read from or
 * written to a file or the console, and nothing ends the calling process.
 * Every run keeps its state in its own handle: runs may follow each other
 * and may run on several threads at once.
 *
 *   floodeval_options options = FLOODEVAL_OPTIONS_INIT;
 *   options.deck_name = "study.dat";
 *   options.outputs = FLOODEVAL_JSON | FLOODEVAL_TABLES;
 *   floodeval_run *run = floodeval_run_deck(deck, deck_size, &options);
 *   size_t size;
 *   const char *report = floodeval_output(run, FLOODEVAL_REPORT, &size);
 *   const floodeval_column *columns;
 *   size_t count, rows = floodeval_table(run, FLOODEVAL_POINTS, &columns, &count);
 *   ...
 *   floodeval_free(run);
 *
 * Plain C99. Version 2 of the interface: FLOODEVAL_VERSION_MAJOR is the
 * shared library's soname (libfloodeval.so.2; on Windows libfloodeval-2.dll).
 * A change that an old caller could not take raises the major version;
 * an addition raises the minor. */
#ifndef FLOODEVAL_H
#define FLOODEVAL_H

#include <stddef.h>

/* The interface's version; floodeval_version_number() is the library's
 * own, which may be newer than the header a caller was built with. */
#define FLOODEVAL_VERSION_MAJOR 2
#define FLOODEVAL_VERSION_MINOR 1
#define FLOODEVAL_VERSION_PATCH 0
#define FLOODEVAL_VERSION_NUMBER \
  (FLOODEVAL_VERSION_MAJOR * 10000 + FLOODEVAL_VERSION_MINOR * 100 + FLOODEVAL_VERSION_PATCH)

/* On Windows the build sets FLOODEVAL_BUILDING_DLL for the DLL itself, and
 * a program linked with the static library is given FLOODEVAL_STATIC (by
 * the CMake target floodeval::floodeval_static, and by pkg-config --static);
 * every other caller imports the functions from the DLL. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(FLOODEVAL_BUILDING_DLL)
#define FLOODEVAL_API __declspec(dllexport)
#elif defined(FLOODEVAL_STATIC)
#define FLOODEVAL_API
#else
#define FLOODEVAL_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define FLOODEVAL_API __attribute__((visibility("default")))
#else
#define FLOODEVAL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct floodeval_run floodeval_run;

/* The options of a run. `size` is sizeof(floodeval_options) as the caller
 * was compiled, and comes first in every version. The struct grows only at
 * its end, a field at a time, in later minor versions: the library reads a
 * field only when it lies wholly within `size`, and gives every field
 * beyond it its default (NULL, 0), so a caller built with an older header
 * keeps working. A caller built with a newer header on an older library is
 * taken when every byte beyond the fields the library knows is zero (the
 * new fields left at their defaults), and refused otherwise: the run then
 * has status FLOODEVAL_USAGE and its message says why. A `size` smaller
 * than a size_t is refused the same way. */
typedef struct floodeval_options {
  size_t size;             /* sizeof(floodeval_options) as the caller knows it; first, always */
  const char *deck_name;   /* the deck's name in messages; NULL: "deck.dat" */
  const char *report_name; /* the report's name in messages; NULL: "report.txt" */
  unsigned outputs;        /* FLOODEVAL_JSON | FLOODEVAL_CSV | FLOODEVAL_HTML | FLOODEVAL_TITLES | FLOODEVAL_TABLES */
} floodeval_options;

/* Every field at its default, `size` set. */
#define FLOODEVAL_OPTIONS_INIT {sizeof(floodeval_options), NULL, NULL, 0u}

/* What a run makes, for floodeval_output. */
enum {
  FLOODEVAL_REPORT = 1,  /* the bytes a report file would hold; not made when no record was written */
  FLOODEVAL_STDOUT = 2,  /* the stop message (and what a report to CON would show) */
  FLOODEVAL_STDERR = 4,  /* the error reports */
  FLOODEVAL_JSON = 8,
  FLOODEVAL_CSV = 16,
  FLOODEVAL_HTML = 32,
  FLOODEVAL_ENDING = 64, /* the stop message and the error reports, their lines joined by line feeds */
  FLOODEVAL_TITLES = 128, /* the cases' titles as their cards hold them, trailing blanks removed, one a line */
  FLOODEVAL_DECK = 256,   /* floodeval_write_deck: the deck written */
  FLOODEVAL_TABLES = 512  /* an output bit: keep the tables below (floodeval_table); no bytes of its own */
};

/* The tables, for floodeval_table. A run that asked for FLOODEVAL_TABLES
 * has the first six; a check has FLOODEVAL_FINDINGS; a batch
 * FLOODEVAL_RUNS; a comparison FLOODEVAL_DIFFERENCES. */
enum {
  FLOODEVAL_CASES = 1, /* case, title, sumbefore: one row for each case begun */
  FLOODEVAL_POINTS,    /* case, point, freq, dmg, avgdmg, disfreq, before: a row for each point card read */
  FLOODEVAL_LEVELS,    /* case, level, years, sumresid, redpv, redtv: a row for each level card read;
                          a priced run's also annual_cost, net_benefit, bcr (since 2.1) */
  FLOODEVAL_RESIDUALS, /* case, point, level, resid: a row for each point and level of a case, point by point */
  FLOODEVAL_ECONOMICS, /* case, g, i, n, crf, sumratio, alpha: a row for each economic card read;
                          a priced run's also best (since 2.1) */
  FLOODEVAL_YEARS,     /* case, n, grow, disc, ratio: a row for each year computed */
  FLOODEVAL_FINDINGS,  /* line, column, severity, message: floodeval_check_deck's findings, in order */
  FLOODEVAL_RUNS,      /* deck, status, message: floodeval_run_batch's decks, in the order given (since 2.1) */
  FLOODEVAL_DIFFERENCES /* line, case, row, column, old, new, ulps, kind, new_line: floodeval_compare_reports'
                           differences, in the order found (since 2.1) */
};

/* The type of a column's values. */
enum { FLOODEVAL_INT32 = 1, FLOODEVAL_FLOAT32 = 2, FLOODEVAL_TEXT = 3, FLOODEVAL_INT64 = 4, FLOODEVAL_FLOAT64 = 5 };

typedef struct floodeval_column {
  const char *name;    /* the JSON export's name for the value; the name given below for the others */
  int type;            /* INT32: int32_t[rows]; FLOAT32: float[rows]; TEXT: const char *[rows];
                          INT64: int64_t[rows]; FLOAT64: double[rows] */
  const void *values;  /* valid until floodeval_free */
} floodeval_column;

/* The exit statuses of a run, as the program ends with them. */
enum {
  FLOODEVAL_SUCCESS = 0,           /* the END card was reached; a check found nothing but notes */
  FLOODEVAL_ERROR = 1,             /* an error of the record layer, the input or the power operation; a check's findings */
  FLOODEVAL_USAGE = 2,             /* refused: a study that gives no deck, options the library cannot take */
  FLOODEVAL_MATH_ERROR = 128,      /* plus nn: the floating-point error M61nn */
  FLOODEVAL_STARTUP_FAILURE = 255  /* the floating-point unit could not be set up */
};

/* An internal check of the library failed: the run stopped where it was. */
#define FLOODEVAL_INTERNAL_ERROR (-1)

/* The program's version, "MAJOR.MINOR.PATCH", as floodeval --version gives
 * it (the exports carry the same); the interface has its own, above. */
FLOODEVAL_API const char *floodeval_version(void);

/* The interface's version of the library loaded:
 * MAJOR * 10000 + MINOR * 100 + PATCH (20100 for 2.1.0). */
FLOODEVAL_API int floodeval_version_number(void);

/* Runs the deck: `size` bytes read as a deck file is read (the same
 * blocks, and the same rules for Ctrl-Z and NUL bytes). The names are
 * labels for messages only, never a device or a path. `options` may be
 * NULL. Returns NULL only when memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_run_deck(const void *deck, size_t size, const floodeval_options *options);

/* Checks the deck as `floodeval --check` does: FLOODEVAL_STDOUT holds one
 * line per finding, "NAME:LINE:COLUMN: error|warning|note: message", and
 * the table FLOODEVAL_FINDINGS the same findings, typed; the status is 0
 * when nothing but notes was found and 1 otherwise. `deck_name` may be
 * NULL ("deck.dat"). Returns NULL only when memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_check_deck(const void *deck, size_t size, const char *deck_name);

/* Writes a deck from a study, as `floodeval --write-deck` does: `size`
 * bytes of JSON (the input part of the JSON export: pvopt, and per case
 * title, points with freq and dmg, years, economics with g, i and n) or
 * of CSV with a header. Every value is punched into its card's field so
 * that a run reads it back as the same single. FLOODEVAL_DECK holds the
 * deck's bytes and the status is 0; a study that cannot be written gives
 * status FLOODEVAL_USAGE and the reason on FLOODEVAL_STDERR, "NAME:LINE: ..."
 * (with the JSON path for JSON). The JSON of a run whose "end" gives a
 * status other than 0 is refused, naming how the run ended. The study is
 * JSON when `study_name` ends in ".json" or its first character after
 * blanks is '{'. `study_name` may be NULL ("study"). Returns NULL only
 * when memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_write_deck(const void *study, size_t size, const char *study_name);

/* Runs `count` decks, deck i being `sizes[i]` bytes at `decks[i]`, each
 * as floodeval_run_deck runs it with `options`, its name in messages
 * `names[i]` (`names` or a name may be NULL: options->deck_name, then
 * "deck.dat"). The decks are run `jobs` at once: 1 runs them one after
 * another on the caller's thread; more runs up to that many on threads the
 * library starts for the call and ends before it returns (fewer where the
 * system gives fewer); 0 as many as the processors the process may use.
 *
 * When `runs` is not NULL it holds `count` places: runs[i] receives deck
 * i's run, as floodeval_run_deck would have returned it, for the caller to
 * free with floodeval_free (NULL for a deck whose run memory ran out for).
 * Otherwise each run is freed once its row is taken.
 *
 * The handle returned is the batch's own: FLOODEVAL_RUNS has a row for each
 * deck, in the order given: `deck` (its name), `status` (its run's exit
 * status) and `message` (how it ended, on one line, as --batch's runs.csv
 * gives it); the status is FLOODEVAL_SUCCESS when every deck's run ended
 * at its END card and FLOODEVAL_ERROR when any did not; the message is
 * "3 decks: 2 ran to the stop, 1 failed". With FLOODEVAL_CSV among the
 * outputs, the batch's FLOODEVAL_CSV is the CSV table of all decks in one,
 * as --batch's summary.csv (one header; each row starts with its deck's
 * name and ends with the economic card's g, i and n), beside each deck's
 * own CSV export. Options that cannot be taken give status FLOODEVAL_USAGE
 * and no run. Returns NULL only when memory runs out (and then no run is
 * left in `runs`). Since 2.1. */
FLOODEVAL_API floodeval_run *floodeval_run_batch(const void *const *decks, const size_t *sizes,
                                                 const char *const *names, size_t count,
                                                 const floodeval_options *options, unsigned jobs,
                                                 floodeval_run **runs);

/* Compares two reports as `floodeval --compare OLD NEW` does: the
 * archived report OLD with NEW, record by record. What a copy of a report
 * picks up on its way into an archive does not count: CR LF against LF,
 * trailing blanks, a final Ctrl-Z, a page eject as a form feed or as "1" in
 * column 1. The names (NULL: "old" and "new") are labels for the listing.
 *
 * The status is 0 when the two agree, 1 when they differ, and
 * FLOODEVAL_USAGE when either is no report (a NUL byte, a line longer than
 * 64 MiB: the comparison stops there). FLOODEVAL_STDOUT holds the listing
 * and its summary line, and FLOODEVAL_STDERR the refusal, as the command
 * prints them; the message is the summary line, or why the data is no
 * report. FLOODEVAL_DIFFERENCES has a row for each difference:
 *   line      INT64  the record's line in OLD; 0 for a record only in NEW
 *   case      INT32  the case of OLD it stands in, from 1; 0 before the first
 *   row       TEXT   a number's row: "frequency 10.0000", "year 2", "SUM",
 *                    a label such as "ALPHA"; "" for a record
 *   column    TEXT   a number's column heading: "DAMAGE", "50YEAR"; "" for a
 *                    value by its label and for a record
 *   old, new  TEXT   the two numbers' fields, or the two records (without
 *                    line end and trailing blanks, their first 256 bytes);
 *                    "" for the report a record is not in
 *   ulps      FLOAT64  NEW less OLD in units of the last digit of the field
 *                    with more decimals (exact up to 2^53); NaN for
 *                    asterisks and records
 *   kind      TEXT   "number", "record", "title", "only in old", "only in new"
 *   new_line  INT64  the record's line in NEW; 0 for a record only in OLD
 * Returns NULL only when memory runs out. Since 2.1. */
FLOODEVAL_API floodeval_run *floodeval_compare_reports(const void *old_report, size_t old_size,
                                                       const void *new_report, size_t new_size,
                                                       const char *old_name, const char *new_name);

/* The exit status the program would end with: FLOODEVAL_SUCCESS after the
 * END card, FLOODEVAL_ERROR, FLOODEVAL_MATH_ERROR + nn for a floating-point
 * error M61nn, FLOODEVAL_STARTUP_FAILURE; FLOODEVAL_USAGE for options
 * refused; FLOODEVAL_INTERNAL_ERROR. For a check: 0 or 1; for a deck
 * written: 0 or FLOODEVAL_USAGE; for a batch: 0, 1 or FLOODEVAL_USAGE; for
 * a comparison: 0, 1 or FLOODEVAL_USAGE. */
FLOODEVAL_API int floodeval_status(const floodeval_run *run);

/* How the run ended, as one text: for a run, the stop message or the
 * error reports, their lines joined by line feeds (FLOODEVAL_ENDING); for
 * options refused, why; for a check, "" or what went wrong inside it; for
 * a deck written, "" or the reason (FLOODEVAL_STDERR without its line
 * feed); for a batch, "3 decks: 2 ran to the stop, 1 failed"; for a
 * comparison, its summary line or why either is no report. Never NULL;
 * valid until floodeval_free. */
FLOODEVAL_API const char *floodeval_message(const floodeval_run *run);

/* One of the outputs: its bytes, followed by a NUL byte that is not
 * counted, and their count in `*size` (when `size` is not NULL). NULL when
 * the output was not made. The bytes live until floodeval_free. */
FLOODEVAL_API const char *floodeval_output(const floodeval_run *run, unsigned which, size_t *size);

/* The table's row count; *columns and *count describe its columns (either
 * pointer may be NULL). 0 rows for a table not made, with *columns NULL
 * and *count 0; a table made may have 0 rows and still its columns.
 *
 * Columns come in the order the table's name above gives. In the tables
 * of a run and of a check, `case` (from 1), `point`, `level`, `years`, `n`
 * and `line`/`column` are INT32; the title, `severity` ("error", "warning"
 * or "note") and `message` are TEXT; every other column is FLOAT32, the
 * single the run stored, bit for bit. A run of floodeval_run_priced has
 * its levels' worth after these, FLOAT64, the values of its JSON output:
 * annual_cost, net_benefit and bcr in FLOODEVAL_LEVELS, NaN for a level
 * no row prices (and bcr where the annual cost is 0), and best in
 * FLOODEVAL_ECONOMICS, the return period of the level of greatest net
 * benefit, NaN where none is above 0; all NaN for a case that ended before
 * its total values. A run not priced has none of these columns: look
 * columns up by name. The columns of FLOODEVAL_RUNS and
 * FLOODEVAL_DIFFERENCES are given with the functions that make them.
 * A real the run had not stored when it ended is NaN: the damage items
 * before the damage computation, redtv before the total values, crf,
 * sumratio and alpha before their steps. A run cut short has the rows it
 * reached, the case it was in included. A title is the card's bytes
 * without trailing blanks (a NUL byte in it ends the text; FLOODEVAL_TITLES
 * has every byte). The values live until floodeval_free. */
FLOODEVAL_API size_t floodeval_table(const floodeval_run *run, int table, const floodeval_column **columns,
                                     size_t *count);

FLOODEVAL_API void floodeval_free(floodeval_run *run);

/* --- Since 2.1: the option card's value, and decks written from typed
 * values. */

/* The option card's PVOPT as the run read it: 1, with *pvopt set (when
 * `pvopt` is not NULL), for a run that asked for FLOODEVAL_TABLES and read
 * the option card; 0 otherwise (no tables asked for, a run that ended
 * before the card, a check, a deck written). */
FLOODEVAL_API int floodeval_pvopt(const floodeval_run *run, int *pvopt);

/* A study as typed values, for floodeval_write_study: the values of the
 * cards as a caller holds them, the cases one after another. An array is
 * read for as many values as the counts before it give (it may be NULL
 * when that is none). `size` comes first and the struct grows only at its
 * end, as floodeval_options does, under the same rules. */
typedef struct floodeval_study {
  size_t size;                  /* sizeof(floodeval_study) as the caller knows it; first, always */
  long long pvopt;              /* the option card's PVOPT; not 0: every case has its economic card */
  size_t cases;                 /* the number of cases */
  const char *const *titles;    /* [cases]: each title's bytes (trailing blanks are dropped) */
  const size_t *title_sizes;    /* [cases]: their lengths; NULL: each title ends at its NUL byte */
  const size_t *npt;            /* [cases]: each case's points */
  const double *freq;           /* [npt[0] + npt[1] + ...]: FREQ of each point, case after case */
  const double *dmg;            /* the same for DMG */
  const size_t *nlev;           /* [cases]: each case's protection levels */
  const long long *years;       /* [nlev[0] + nlev[1] + ...]: YEARS of each level, case after case */
  const unsigned char *economics; /* [cases]: not 0 for a case with an economic card; NULL: no case has one */
  const double *g;              /* [cases]: G, I and N of each case, read where economics[k] is not 0 */
  const double *i;
  const long long *n;
} floodeval_study;

/* Every field at its default (no case, PVOPT 0), `size` set. */
#define FLOODEVAL_STUDY_INIT {sizeof(floodeval_study), 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL}

/* Writes a deck from typed values, as floodeval_write_deck writes one from
 * a study's text. Each real is taken as the single nearest to it (ties to
 * even); one that no finite single holds but 0, or a whole number beyond
 * 32 bits, is refused, and so is whatever its card cannot hold. On
 * success FLOODEVAL_DECK holds the deck's bytes and the status is 0;
 * otherwise the status is FLOODEVAL_USAGE and floodeval_message (and
 * FLOODEVAL_STDERR, with a line feed) gives the first fault, naming the
 * case, the card and the field: "case 2, point card 3: DMG 1e+39 lies
 * outside the range of a single-precision real". A study that cannot be
 * read (NULL, a `size` refused, an array missing) is refused the same
 * way, with the reason. Returns NULL only when memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_write_study(const floodeval_study *study);
/* Since 2.1. The card layouts of a deck as JSON text, for a face that
 * shows a deck's fields: the END title ("END ": columns 1 to 4 of a title
 * card end the deck), the limits (points, levels and years a case may
 * hold), and for each card ("option", "title", "count", "point", "level",
 * "economic") its fields in order, each with its name, first and last
 * column (from 1), edit descriptor and kind ("integer", "real", "text").
 * Never NULL; static. */
FLOODEVAL_API const char *floodeval_card_layouts(void);

/* --- Since 2.1: what each protection level costs. */

/* Runs a deck as floodeval_run_deck does, with what each protection level
 * costs, as `floodeval --costs` takes it: `costs_size` bytes of CSV with
 * the header case,years,first_cost,annual_om, or of JSON, a list of
 * objects with those four members (JSON when `costs_name` ends in ".json"
 * or the text begins with '['), in the deck's units of 10**6. The JSON,
 * CSV and HTML outputs then give each priced level's annual_cost
 * (first_cost × CRF + annual_om), net_benefit (REDTV − annual_cost) and
 * bcr (REDTV / annual_cost), and each case's best level; the report is as
 * without. The table is matched to the deck's cases before the run: one
 * that cannot be read or does not fit the deck (a case or a level the
 * deck lacks, a deck without the economic section, a negative cost, a
 * second row for a level) gives status FLOODEVAL_USAGE, no output but
 * FLOODEVAL_STDERR, and the reason in floodeval_message, "NAME:LINE: ...".
 * `costs_name` may be NULL ("costs.csv"). Returns NULL only when memory
 * runs out. */
FLOODEVAL_API floodeval_run *floodeval_run_priced(const void *deck, size_t size, const floodeval_options *options,
                                                 const void *costs, size_t costs_size, const char *costs_name);

/* --- Since 2.1: the workbook. */

/* Writes the run's Excel workbook to the file `path`, as `floodeval --xlsx`
 * writes it for the same deck by the same name (the same bytes; a run
 * priced by floodeval_run_priced gives the priced workbook, as --costs
 * does). It is made from the run's tables, so the run must have asked
 * for FLOODEVAL_TABLES. The file is written whole: until it is complete
 * it is made beside `path`, as PATH.work.partial and PATH.partial, and
 * then takes the old file's place; a failure leaves the old file as it
 * was. The handle returned has status 0 when the workbook was written;
 * FLOODEVAL_USAGE when it cannot be asked for (a NULL run or path, a
 * handle that is no run of a deck, a run without its tables);
 * FLOODEVAL_ERROR when the file cannot be written whole.
 * floodeval_message (and FLOODEVAL_STDERR, with a line feed) says why. Returns NULL only when memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_write_workbook(const floodeval_run *run, const char *path);

/* Writes the workbook of a batch to `path`, as `floodeval --batch OUTDIR
 * --xlsx` writes OUTDIR/summary.xlsx for the same decks: `count` runs in
 * their order, each run of a deck with its tables, run i named `names[i]`
 * in the `deck` column that comes first in every sheet (`names` or a name
 * may be NULL: the run's deck name), and a Runs sheet of each deck's
 * status and ending, as FLOODEVAL_RUNS gives them. The runs of
 * floodeval_run_batch with FLOODEVAL_TABLES among its outputs, or of
 * floodeval_run_deck, serve alike. The file is written whole, and the
 * handle returned says how it went, as for floodeval_write_workbook (a
 * NULL run among the runs is FLOODEVAL_USAGE). Returns NULL only when
 * memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_write_batch_workbook(const floodeval_run *const *runs,
                                                            const char *const *names, size_t count,
                                                            const char *path);

#ifdef __cplusplus
}
#endif

#endif /* FLOODEVAL_H */
