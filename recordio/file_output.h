// A file unit's output: the run forms each record itself, and a full
// 1024-byte block leaves either at once or, for a report on a regular
// file, gathered with the blocks after it into one larger write.
//
// Gathering changes the number of write calls and nothing else anyone can
// see. Only one unit holds gathered blocks at a time: a write statement to
// another file unit writes them out first, so blocks still reach the files
// in the order they were filled. Before anything the run shows or that
// could be seen (a report, the stop message, a prompt, a connection, a
// device transfer, a read of a file it has written, the close of a unit),
// settle_output() writes them out. A failure met there is the one that
// writing each block as it filled would have met first: it is raised in
// place of whatever the run was about to do, in the context of the write.
#pragma once

#include "recordio/statements.h"
#include "recordio/unit_table.h"

namespace floodeval::recordio {

inline constexpr int block_size = file_buffer_size;
// Blocks gathered before they are written: 64 KiB.
inline constexpr int gathered_blocks = 64;

// `unit`'s buffer holds a full block and its position is back at 0:
// gathers the block, or writes it.
void block_full(UnitRecord& unit);

namespace gathered_detail {
// The unit whose blocks are gathered and not yet written, if any.
inline UnitRecord* holder = nullptr;
[[gnu::noinline]] void write_gathered();
}  // namespace gathered_detail

// Writes the gathered blocks; raises the failure met there, if any.
inline void settle_output() {
  if (gathered_detail::holder != nullptr) [[unlikely]] gathered_detail::write_gathered();
}

// Before a write statement to `unit`: another unit's gathered blocks go
// out first.
inline void settle_other_than(const UnitRecord& unit) {
  if (gathered_detail::holder != nullptr && gathered_detail::holder != &unit) [[unlikely]] {
    gathered_detail::write_gathered();
  }
}

// A run's start: nothing gathered.
void reset_file_output();

// Whether the blocks of reports on regular files are gathered (the
// default). Off, every block is written the moment it is full; a unit
// keeps the way it took at its first full block.
void gather_blocks(bool on);

// Forms a statement's records through the unit's buffer; an element its
// data item cannot take is raised.
void form_statement_here(UnitRecord& unit, StaticLayout layout, TransferList list);

}  // namespace floodeval::recordio
