// A file unit's output: the run forms each record itself, and a full
// 1024-byte block leaves either at once or, for a report on a regular
// file, gathered with the blocks after it into one larger write (the
// unit table's block_full and settle, unit_table.h).
#pragma once

#include "recordio/format_walk.h"
#include "recordio/statements.h"
#include "recordio/unit_table.h"

namespace floodeval::recordio {

inline constexpr int block_size = file_buffer_size;

// A record formed in place in the last block gathered, from its last
// byte on, fits before the slack ends.
static_assert(block_size - 1 + plan_text_length(max_record_length) + 2 <= gathered_block_room);

// Writes `elements` to `unit`, begun and ready for the statement (its
// unit table's ready_for_write), in the records of `layout`.
template <const FormatProgram& layout, class... Elements>
[[gnu::always_inline]] inline void write_to_ready(UnitRecord& unit, const Elements&... elements) {
  if (const auto error = form_typed_records<layout>(RecordsToUnit{unit}, elements...)) {
    runtime::raise_run_time_error(*error);
  }
}

// Writes `elements` to `unit` in the records of `layout`, a layout of the
// program's own, formed as its compiled plan has it (form_typed_records).
template <const FormatProgram& layout, class... Elements>
[[gnu::always_inline]] inline void write_statement(UnitTable& units, int unit_number, const Elements&... elements) {
  write_to_ready<layout>(units.begin_statement(unit_number, Direction::write), elements...);
}

}  // namespace floodeval::recordio
