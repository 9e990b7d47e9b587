// Fuzzes whole runs: any bytes as the deck, run in memory. A run must end
// with the stop message and status 0, or with exactly one report on
// standard error and its status; crashes, hangs and undefined behaviour
// are the sanitizers' and the fuzzer's to catch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/model/run.h"

namespace {

// One report: an empty line, the line with the number, the line with the
// message; each ended by carriage return and line feed.
bool is_one_report(std::string_view text) {
  constexpr std::string_view banner = "\r\nrun-time error ";
  if (text.substr(0, banner.size()) != banner) return false;
  std::size_t line_ends = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') ++line_ends;
  }
  return line_ends == 3 && text.size() >= 2 && text.substr(text.size() - 2) == "\r\n" &&
         text.find("\r\n- ") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  floodeval::analysis::RunRequest request;
  request.deck_bytes = std::string_view(reinterpret_cast<const char*>(data), size);
  request.report_in_memory = true;
  const floodeval::analysis::RunResult result = floodeval::analysis::run_deck(request);
  if (result.internal_error) __builtin_trap();
  switch (result.status) {
    case 0:
      if (result.standard_output != "Stop - Program terminated.\r\n" || !result.standard_error.empty() ||
          result.ending_text != "Stop - Program terminated.") {
        __builtin_trap();
      }
      break;
    case 1:    // the record layer, input conversion, the power operation
    case 129:  // invalid
    case 131:  // divide by 0
    case 132:  // overflow
      if (!result.standard_output.empty() || !is_one_report(result.standard_error)) __builtin_trap();
      break;
    default:
      __builtin_trap();
  }
  return 0;
}
