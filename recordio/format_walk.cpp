// The read statement over the unit table.
#include "recordio/format_walk.h"

#include "recordio/input_editing.h"
#include "recordio/statements.h"
#include "recordio/unit_table.h"

namespace floodeval::recordio {

namespace {

// The input record seen through the walk: the current column is the
// unit's record cursor.
struct InputSink {
  UnitRecord& unit;
  int column = 1;

  int peek() { return peek_input_character(unit); }
  void advance() {
    advance_input(unit);
    ++column;
  }
  // The next w characters where the buffer already holds them all.
  const char* contiguous(int w) const {
    return unit.position + w - 1 <= unit.end ? unit.buffer.data() + unit.position : nullptr;
  }
  void advance_by(int n) {
    unit.position += n;
    column += n;
  }

  void literal(std::string_view) { runtime::raise_run_time_error(runtime::RunTimeError::literal_on_input); }
  // A move beyond the record's data stops at its end.
  void skip(int n) {
    for (; n > 0; --n) {
      int c = peek();
      if (c == '\r' || c == '\n') return;
      advance();
    }
  }
  void tab(int n) {
    // No card layout tabs leftwards; the cursor cannot go back over a
    // block that has been refilled.
    if (n < column) runtime::internal_error("tab to the left on input");
    skip(n - column);
  }
  void record_break() {
    skip_rest_of_record(unit);
    column = 1;
  }
};

}  // namespace

void read_statement(UnitTable& units, int unit_number, const FormatProgram& format, TransferList list) {
  UnitRecord& unit = units.begin_statement(unit_number, Direction::read);
  InputSink sink{unit};
  Walk walk{&format};
  for (const ListEntry& entry : list) {
    char* element = static_cast<char*>(entry.first);
    for (std::int32_t i = 0; i < entry.count; ++i, element += 4) {
      const FormatItem* item = next_data_item(walk, sink, true);
      switch (item->kind) {
        case ItemKind::integer: {
          if (entry.kind != ElementKind::integer) kind_mismatch(entry.kind);
          std::int32_t v;
          int taken;
          const char* at = sink.contiguous(item->width);
          if (at != nullptr && read_plain_integer(at, item->width, v, taken)) {
            sink.advance_by(taken);
          } else {
            v = integer_conversion(read_numeric_field(sink, item->width).view());
          }
          std::memcpy(element, &v, 4);
          break;
        }
        case ItemKind::fixed: {
          if (entry.kind != ElementKind::real) kind_mismatch(entry.kind);
          float v;
          int taken;
          const char* at = sink.contiguous(item->width);
          if (at != nullptr && read_plain_real(at, item->width, item->decimals, v, taken)) {
            sink.advance_by(taken);
          } else {
            v = real_conversion(read_numeric_field(sink, item->width).view(), item->decimals);
          }
          std::memcpy(element, &v, 4);
          break;
        }
        case ItemKind::character:
          read_character_field(sink, item->width, element, 4);
          break;
        default:
          kind_mismatch(entry.kind);
      }
    }
  }
  next_data_item(walk, sink, false);
  skip_rest_of_record(unit);
}

}  // namespace floodeval::recordio
