/* A C program on the installed library: runs the deck named by its first
 * argument and writes the report to the file named by its second; the
 * status is the run's. It also checks what a C caller relies on. */
#include <floodeval.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Runs a deck through the C interface, writes its report to a file and checks statuses, outputs,
   tables and deck writing on the way. Every check goes through expect, which ends the program at
   the first failure, so later lines may rely on earlier ones. The exit code is 2 for a wrong
   argument count, 3 when memory or a read fails, 4 for a failed check, and otherwise the status of
   the first run. The buffer that read_file returns belongs to main, which frees it at the end. */
static char *read_file(const char *name, size_t *size) {
  FILE *file = fopen(name, "rb");
  char *bytes;
  long length;
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  length = ftell(file);
  fseek(file, 0, SEEK_SET);
  /* The extra byte keeps the request above zero for an empty file, where malloc(0) may return NULL
     and look like a failure. It is never set, so the bytes are not a C string and must travel with
     their size. */
  bytes = malloc((size_t)length + 1);
  if (bytes == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length) exit(3);
  fclose(file);
  *size = (size_t)length;
  return bytes;
}

/* Does not return when the condition is false, so it also guards the pointers that the next lines
   use. */
static void expect(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "c_program: %s\n", what);
    exit(4);
  }
}

int main(int argc, char **argv) {
  size_t size, report_size, json_size, findings_size;
  char *deck;
  const char *report, *json, *findings;
  floodeval_options options = FLOODEVAL_OPTIONS_INIT;
  floodeval_run *run, *check;
  FILE *out;
  int status;
  if (argc != 3) return 2;
  deck = read_file(argv[1], &size);
  expect(deck != NULL, "cannot read the deck");
  /* Five characters is the shortest form with three numbers, such as "1.0.0". */
  expect(strlen(floodeval_version()) >= 5, "a version");
  /* Integer division drops the last four digits: 10203 would give 1. */
  expect(floodeval_version_number() / 10000 == FLOODEVAL_VERSION_MAJOR, "the interface's major version");
  /* CSV is left out on purpose of the check below that an output not asked for comes back as NULL. */
  options.outputs = FLOODEVAL_JSON | FLOODEVAL_TITLES | FLOODEVAL_TABLES;

  run = floodeval_run_deck(deck, size, &options);
  expect(run != NULL, "a run");
  /* Kept in a variable because this run is freed long before main returns its status. */
  status = floodeval_status(run);
  report = floodeval_output(run, FLOODEVAL_REPORT, &report_size);
  json = floodeval_output(run, FLOODEVAL_JSON, &json_size);
  /* The size does not count the NUL, so index report_size is the terminator itself. */
  expect(report != NULL && report[report_size] == '\0', "the report, with its NUL after it");
  expect(json != NULL && json[0] == '{', "the JSON export");
  expect(floodeval_output(run, FLOODEVAL_CSV, NULL) == NULL, "no CSV export, as none was asked for");
  expect(strcmp(floodeval_output(run, FLOODEVAL_TITLES, NULL), "FLOOD DAMAGE EXAMPLE\n") == 0, "the titles");
  /* The text for standard output ends in CR and LF, while the message checked further down is the
     same sentence without them. */
  expect(strcmp(floodeval_output(run, FLOODEVAL_STDOUT, NULL), "Stop - Program terminated.\r\n") == 0,
         "the stop message");
  /* The points as values: the worked example's FREQ(9), 0.1 as a single. */
  {
    const floodeval_column *columns;
    size_t count;
    size_t rows = floodeval_table(run, FLOODEVAL_POINTS, &columns, &count);
    /* Names, types and counts are checked before the values are cast; the ninth point is index 8. */
    expect(rows == 9 && count == 7 && strcmp(columns[2].name, "freq") == 0 && columns[2].type == FLOODEVAL_FLOAT32,
           "the points table");
    /* Exact equality holds only for 0.1 rounded to a single, hence the f suffix. */
    expect(((const float *)columns[2].values)[8] == 0.1f, "FREQ(9)");
    expect(((const int32_t *)columns[1].values)[8] == 9 && columns[1].type == FLOODEVAL_INT32, "the point numbers");
  }
  expect(strcmp(floodeval_message(run), "Stop - Program terminated.") == 0, "the ending's message");
  out = fopen(argv[2], "wb");
  /* fclose is part of the check, since buffered bytes may fail to reach the file until then. The
     report came from this run, so it is written before the run is freed. */
  expect(out != NULL && fwrite(report, 1, report_size, out) == report_size && fclose(out) == 0, "the report written");
  floodeval_free(run);

  /* A deck cut short: its error report names the deck as labelled. */
  options.deck_name = "short.dat";
  /* Passes the first seven bytes of the same buffer, and the size alone tells the library where
     the deck ends. */
  run = floodeval_run_deck(deck, 7, &options);
  expect(floodeval_status(run) == FLOODEVAL_ERROR, "status 1 for a deck cut short");
  expect(strstr(floodeval_output(run, FLOODEVAL_STDERR, NULL), "F6501: READ(short.dat)") != NULL,
         "the end-of-file report");
  floodeval_free(run);

  check = floodeval_check_deck("    0\nEND\n", 10, "clean.dat");
  findings = floodeval_output(check, FLOODEVAL_STDOUT, &findings_size);
  /* An output that is empty must still be a non-null pointer with size 0. */
  expect(floodeval_status(check) == 0 && findings != NULL && findings_size == 0, "a clean deck has no finding");
  floodeval_free(check);
  /* A deck from a study, and a study that cannot be one. */
  {
    static const char study[] = "{\"pvopt\": 0, \"cases\": [{\"title\": \"T\", \"points\": [{\"freq\": 50, \"dmg\": 1.5}], "
                                "\"years\": [100]}]}";
    /* sizeof counts the array's closing NUL, so one is taken off to pass the JSON text alone. */
    floodeval_run *written = floodeval_write_deck(study, sizeof study - 1, "s.json");
    size_t deck_size;
    const char *deck_bytes = floodeval_output(written, FLOODEVAL_DECK, &deck_size);
    expect(floodeval_status(written) == 0 && deck_bytes != NULL && deck_size > 0, "a deck written");
    /* The deck's bytes come from the written handle, which therefore stays open until this run is
       done. */
    run = floodeval_run_deck(deck_bytes, deck_size, NULL);
    expect(floodeval_status(run) == 0, "the deck written runs to its stop");
    floodeval_free(run);
    floodeval_free(written);
    written = floodeval_write_deck("{\"cases\": 3}", 12, "bad.json");
    expect(floodeval_status(written) == 2 && floodeval_output(written, FLOODEVAL_DECK, NULL) == NULL &&
               strncmp(floodeval_output(written, FLOODEVAL_STDERR, NULL), "bad.json:", 9) == 0,
           "a study refused names itself");
    floodeval_free(written);
  }
  /* The same deck from typed values. */
  {
    static const char *const titles[] = {"T"};
    /* One entry per case: how many points and how many levels the case takes from the arrays
       below. */
    static const size_t npt[] = {1}, nlev[] = {1};
    static const double freq[] = {50}, dmg[] = {1.5};
    static const long long years[] = {100};
    floodeval_study study = FLOODEVAL_STUDY_INIT;
    floodeval_run *written;
    const char *deck_bytes;
    size_t deck_size;
    /* Starts at 1 so that reading 0 below proves the call stored a value. */
    int pvopt = 1;
    study.cases = 1;
    study.titles = titles;
    study.npt = npt;
    study.freq = freq;
    study.dmg = dmg;
    study.nlev = nlev;
    study.years = years;
    written = floodeval_write_study(&study);
    /* The expected cards show the layout: the two counts in five columns each, then 50 and 1.5 in
       ten columns each. */
    expect(floodeval_status(written) == 0 &&
               strcmp(floodeval_output(written, FLOODEVAL_DECK, NULL),
                      "    0\nT\n    1    1\n       50.       1.5\n  100\nEND\n") == 0,
           "a deck written from typed values");
    deck_bytes = floodeval_output(written, FLOODEVAL_DECK, &deck_size);
    /* The option card's value is read from a run made with its tables. */
    options.outputs = FLOODEVAL_TABLES;
    run = floodeval_run_deck(deck_bytes, deck_size, &options);
    expect(floodeval_pvopt(run, &pvopt) == 1 && pvopt == 0, "the option card's value");
    floodeval_free(run);
    floodeval_free(written);
  }
  free(deck);
  return status;
}
