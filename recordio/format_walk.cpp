// The read statement over the unit table, by the walk: the general way,
// which the compiled read statements (record_input.h) fall back on.
#include "recordio/format_walk.h"

#include "recordio/input_editing.h"
#include "recordio/record_input.h"
#include "recordio/statements.h"
#include "recordio/unit_table.h"

namespace floodeval::recordio {

// Reads numbers by parsing the field in place where the sink has it contiguous and plain, else by
// collecting the field and converting it. For each list element in turn, the walk picks the data
// item, the element's kind is checked, and the value is stored. Walk and sink advance together, so
// fields are taken strictly in list order.
std::int32_t read_integer_item(InputSink& sink, int w) {
  std::int32_t v;
  int taken;
  const char* at = sink.contiguous(w);
  if (at != nullptr && read_plain_integer(at, w, v, taken)) {
    // The sink moves only after the plain read succeeds, so the fallback starts at the field's
    // first column.
    sink.advance_by(taken);
    return v;
  }
  return integer_conversion(read_numeric_field(sink, w).view());
}

float read_real_item(InputSink& sink, int w, int d) {
  float v;
  int taken;
  const char* at = sink.contiguous(w);
  if (at != nullptr && read_plain_real(at, w, d, v, taken)) {
    sink.advance_by(taken);
    return v;
  }
  return real_conversion(read_numeric_field(sink, w).view(), d);
}

void read_character_item(InputSink& sink, int w, char* element) { read_character_field(sink, w, element, 4); }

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
          const std::int32_t v = read_integer_item(sink, item->width);
          std::memcpy(element, &v, 4);
          break;
        }
        case ItemKind::fixed: {
          if (entry.kind != ElementKind::real) kind_mismatch(entry.kind);
          const float v = read_real_item(sink, item->width, item->decimals);
          std::memcpy(element, &v, 4);
          break;
        }
        // A takes any element kind, so there is no check.
        case ItemKind::character:
          read_character_item(sink, item->width, element);
          break;
        // A layout without data items yields no_data_item, whose kind is literal, and lands here.
        default:
          kind_mismatch(entry.kind);
      }
    }
  }
  // Carries out what precedes the next data item: one value read by (I4, /, I4) still takes the
  // record break.
  next_data_item(walk, sink, false);
  skip_rest_of_record(unit);
}

}  // namespace floodeval::recordio
