// A record read whole through its unit, for the deck check.
#include "recordio/statements.h"

#include <algorithm>
#include <cstring>

#include "recordio/unit_table.h"

namespace floodeval::recordio {

std::size_t read_record(UnitTable& units, int unit_number, std::string& text, std::size_t keep) {
  UnitRecord& unit = units.begin_statement(unit_number, Direction::read);
  text.clear();
  std::size_t length = 0;
  for (;;) {
    if (unit.position > unit.end) refill(unit);
    // The rest of the block up to the line feed, at once.
    const char* at = unit.buffer.data() + unit.position;
    const auto available = static_cast<std::size_t>(unit.end - unit.position + 1);
    const void* feed = std::memchr(at, '\n', available);
    const std::size_t take = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - at) : available;
    if (text.size() < keep) text.append(at, std::min(take, keep - text.size()));
    length += take;
    unit.position += static_cast<int>(take);
    if (feed != nullptr) {
      advance_input(unit);
      return length;
    }
  }
}

}  // namespace floodeval::recordio
