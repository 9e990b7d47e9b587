// A file unit's output: the run forms each record itself, and a full
// 1024-byte block leaves either at once or, for a report on a regular
// file, gathered with the blocks after it into one larger write (the
// unit table's block_full and settle, unit_table.h).
#pragma once

#include "recordio/statements.h"
#include "recordio/unit_table.h"

namespace floodeval::recordio {

inline constexpr int block_size = file_buffer_size;

// Forms a statement's records through the unit's buffer; an element its
// data item cannot take is raised.
void form_statement_here(UnitRecord& unit, StaticLayout layout, TransferList list);

}  // namespace floodeval::recordio
