// Fuzzes the deck check: any bytes as the deck. The check must come back
// with its findings, whatever the deck holds: a report of the run's, the
// run's end or an arithmetic fault that ends the process is a finding of
// the fuzzer's, as are crashes and undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis/check/deck_check.h"
#include "runtime/termination.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An ending raised out of the check is a finding of the fuzzer's.
  const auto findings =
      floodeval::analysis::check_deck(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& f : findings) {
    if (f.line < 1 || f.column < 1 || f.message.empty()) std::abort();
  }
  return 0;
}
