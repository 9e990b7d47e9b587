// Fuzzes the input field editing: any bytes as a record, read as an I or
// an F field of any width, converted. The conversion either gives a value
// or raises one of its errors; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "recordio/input_editing.h"
#include "runtime/termination.h"

namespace {

struct BytesSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  // The record ends in a line feed after its last byte.
  int peek() const { return at < size ? data[at] : '\n'; }
  void advance() {
    if (at < size) ++at;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: the kind and the width; second: the implied decimals.
  const bool real = (data[0] & 0x80) != 0;
  const int w = 1 + (data[0] & 0x7F) % floodeval::recordio::max_numeric_field_width;
  const int d = data[1] % 16;
  BytesSource source{data + 2, size - 2};
  try {
    floodeval::recordio::NumericField field = floodeval::recordio::read_numeric_field(source, w);
    if (field.length > w) __builtin_trap();
    if (real) {
      volatile float v = floodeval::recordio::real_conversion(field.view(), d);
      (void)v;
    } else {
      volatile std::int32_t v = floodeval::recordio::integer_conversion(field.view());
      (void)v;
    }
  } catch (const floodeval::runtime::Ending& ended) {
    // A field that does not convert ends the run with status 1.
    if (floodeval::runtime::ending_status(ended) != 1) __builtin_trap();
  }
  return 0;
}
