/* floodeval: the evaluation of flood-protection works as a library.
 *
 * A run takes a deck's bytes and gives what the program gives for it: the
 * exit status, the report's bytes, what the run writes to standard output
 * and standard error, and, when asked for, the JSON, CSV and HTML exports.
 * Nothing is read from or written to a file or the console, and nothing
 * ends the calling process. Every run keeps its state in its own handle:
 * runs may follow each other and may run on several threads at once.
 *
 *   floodeval_options options = {"study.dat", NULL, FLOODEVAL_JSON};
 *   floodeval_run *run = floodeval_run_deck(deck, deck_size, &options);
 *   size_t size;
 *   const char *report = floodeval_output(run, FLOODEVAL_REPORT, &size);
 *   ...
 *   floodeval_free(run);
 *
 * Plain C99. */
#ifndef FLOODEVAL_H
#define FLOODEVAL_H

#include <stddef.h>

#if defined(_WIN32) && defined(FLOODEVAL_SHARED_BUILD)
#define FLOODEVAL_API __declspec(dllexport)
#elif defined(__GNUC__)
#define FLOODEVAL_API __attribute__((visibility("default")))
#else
#define FLOODEVAL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct floodeval_run floodeval_run;

typedef struct floodeval_options {
  const char *deck_name;   /* the deck's name in messages; NULL: "deck.dat" */
  const char *report_name; /* the report's name in messages; NULL: "report.txt" */
  unsigned outputs;        /* FLOODEVAL_JSON | FLOODEVAL_CSV | FLOODEVAL_HTML | FLOODEVAL_TITLES: also made */
} floodeval_options;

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
  FLOODEVAL_DECK = 256    /* floodeval_write_deck: the deck written */
};

/* An internal check of the library failed: the run stopped where it was. */
#define FLOODEVAL_INTERNAL_ERROR (-1)

/* The library's version, "MAJOR.MINOR.PATCH", as floodeval --version gives it. */
FLOODEVAL_API const char *floodeval_version(void);

/* Runs the deck: `size` bytes read as a deck file is read (the same
 * blocks, and the same rules for Ctrl-Z and NUL bytes). The names are
 * labels for messages only, never a device or a path. `options` may be
 * NULL. Returns NULL only when memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_run_deck(const void *deck, size_t size, const floodeval_options *options);

/* Checks the deck as `floodeval --check` does: FLOODEVAL_STDOUT holds one
 * line per finding, "NAME:LINE:COLUMN: error|warning|note: message"; the
 * status is 0 when nothing but notes was found and 1 otherwise. `deck_name` may be NULL
 * ("deck.dat"). Returns NULL only when memory runs out. */
FLOODEVAL_API floodeval_run *floodeval_check_deck(const void *deck, size_t size, const char *deck_name);

/* Writes a deck from a study, as `floodeval --write-deck` does: `size`
 * bytes of JSON (the input part of the JSON export: pvopt, and per case
 * title, points with freq and dmg, years, economics with g, i and n) or
 * of CSV with a header. Every value is punched into its card's field so
 * that a run reads it back as the same single. FLOODEVAL_DECK holds the
 * deck's bytes and the status is 0; a study that cannot be written gives
 * status 2 and the reason on FLOODEVAL_STDERR, "NAME:LINE: ..." (with the
 * JSON path for JSON). The JSON of a run whose "end" gives a status other
 * than 0 is refused, naming how the run ended. The study is JSON when
 * `study_name` ends in ".json" or its first character after blanks is
 * '{'. `study_name` may be NULL ("study"). Returns NULL only when memory
 * runs out. */
FLOODEVAL_API floodeval_run *floodeval_write_deck(const void *study, size_t size, const char *study_name);

/* The exit status the program would end with: 0 after the END card, 1
 * for an error of the record layer, the input or the power operation,
 * 128 + nn for a floating-point error M61nn, 255 for a start-up failure;
 * FLOODEVAL_INTERNAL_ERROR. For a check: 0 or 1; for a deck written: 0 or 2. */
FLOODEVAL_API int floodeval_status(const floodeval_run *run);

/* One of the outputs: its bytes, followed by a NUL byte that is not
 * counted, and their count in `*size` (when `size` is not NULL). NULL when
 * the output was not made. The bytes live until floodeval_free. */
FLOODEVAL_API const char *floodeval_output(const floodeval_run *run, unsigned which, size_t *size);

FLOODEVAL_API void floodeval_free(floodeval_run *run);

#ifdef __cplusplus
}
#endif

#endif /* FLOODEVAL_H */
