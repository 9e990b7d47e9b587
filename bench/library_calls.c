/* floodeval_run_deck on one deck, CALLS times in a loop: the time per
 * call, in microseconds, after a first call that is not counted.
 *   library_calls DECK CALLS */
#include <floodeval.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
  FILE *file;
  char *deck;
  long size;
  int calls, i;
  double start;
  if (argc != 3 || (file = fopen(argv[1], "rb")) == NULL) return 2;
  fseek(file, 0, SEEK_END);
  size = ftell(file);
  fseek(file, 0, SEEK_SET);
  deck = malloc((size_t)size);
  if (deck == NULL || fread(deck, 1, (size_t)size, file) != (size_t)size) return 2;
  fclose(file);
  calls = atoi(argv[2]);
  floodeval_free(floodeval_run_deck(deck, (size_t)size, NULL));
  start = now();
  for (i = 0; i < calls; ++i) {
    floodeval_run *run = floodeval_run_deck(deck, (size_t)size, NULL);
    if (run == NULL || floodeval_status(run) != 0) return 1;
    floodeval_free(run);
  }
  printf("%.2f\n", (now() - start) / calls * 1e6);
  free(deck);
  return 0;
}
