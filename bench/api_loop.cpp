// The C interface's time per call: one deck run COUNT times in a loop
// through floodeval_run_deck, its report (and JSON, when asked) read and
// the handle freed, as a binding does. Prints the median over ROUNDS
// rounds, in microseconds per call.
//
//   api_loop DECK COUNT ROUNDS [OUTPUTS]   (OUTPUTS: 8 for the JSON export)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "floodeval.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: api_loop DECK COUNT ROUNDS [OUTPUTS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string deck((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int count = std::atoi(argv[2]);
  const int rounds = std::atoi(argv[3]);
  floodeval_options options = FLOODEVAL_OPTIONS_INIT;
  options.deck_name = "deck.dat";
  options.report_name = "report.txt";
  options.outputs = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 0u;
  std::vector<double> per_call;
  std::size_t bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) {
      floodeval_run* run = floodeval_run_deck(deck.data(), deck.size(), &options);
      if (run == nullptr || floodeval_status(run) != 0) return 1;
      std::size_t size = 0;
      floodeval_output(run, FLOODEVAL_REPORT, &size);
      bytes += size;
      floodeval_output(run, FLOODEVAL_JSON, &size);
      bytes += size;
      floodeval_free(run);
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    per_call.push_back(took.count() / count);
  }
  std::sort(per_call.begin(), per_call.end());
  std::printf("%.2f\n", per_call[per_call.size() / 2]);
  return bytes > 0 ? 0 : 1;
}
