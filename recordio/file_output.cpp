// Blocks written as they fill, and blocks gathered into larger writes.
#include "recordio/file_output.h"

#include <cstring>
#include <memory>

#include "recordio/format_walk.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {
namespace {

using gathered_detail::holder;

constexpr std::size_t gathered_size = static_cast<std::size_t>(block_size) * gathered_blocks;

bool gathering = true;
// Allocated at the first block of a report on a regular file: a run that
// writes nothing there, or only to devices and pipes, has none.
std::unique_ptr<char[]> gathered;
std::size_t gathered_bytes = 0;

// The failure of a block of `unit`, as the write statement that filled it
// meets it: nothing put after that block is written at the close.
[[noreturn]] void fail_block(UnitRecord& unit, platform::WriteFailure failure) {
  unit.position = 0;
  runtime::set_statement_context(runtime::StatementContext::write);
  runtime::set_report_name(unit.name);
  raise_write_failure(failure);
}

bool gathers(UnitRecord& unit) {
  if (unit.block_writes == BlockWrites::undecided) {
    unit.block_writes = gathering && platform::is_regular_file(unit.handle) ? BlockWrites::gathered
                                                                            : BlockWrites::one_by_one;
  }
  return unit.block_writes == BlockWrites::gathered;
}

}  // namespace

void gathered_detail::write_gathered() {
  UnitRecord& unit = *holder;
  const std::size_t size = gathered_bytes;
  // Taken first: a failure raised below writes its report, which settles
  // again and must find nothing left.
  holder = nullptr;
  gathered_bytes = 0;
  const char* bytes = gathered.get();
  const platform::WriteOutcome outcome = platform::write_counted(unit.handle, bytes, size);
  if (outcome.failure == platform::WriteFailure::none) return;
  // Back to the last whole block that went out, then block by block from
  // there: the block that fails fails as its own write would have, and the
  // file keeps what such writes leave (the part of a block that a
  // file-size limit lets in, for one).
  const std::size_t whole = outcome.written / block_size * block_size;
  platform::WriteFailure failure = platform::cut_back(unit.handle, outcome.written - whole);
  for (std::size_t at = whole; failure == platform::WriteFailure::none && at < size; at += block_size) {
    failure = platform::write_block(unit.handle, bytes + at, block_size);
  }
  if (failure != platform::WriteFailure::none) fail_block(unit, failure);
}

void block_full(UnitRecord& unit) {
  if (!gathers(unit)) {
    settle_other_than(unit);
    const platform::WriteFailure failure = platform::write_block(unit.handle, unit.buffer.data(), block_size);
    if (failure != platform::WriteFailure::none) fail_block(unit, failure);
    return;
  }
  if (holder != &unit) {
    settle_output();
    if (!gathered) gathered = std::make_unique<char[]>(gathered_size);
    holder = &unit;
  }
  std::memcpy(gathered.get() + gathered_bytes, unit.buffer.data(), block_size);
  gathered_bytes += block_size;
  if (gathered_bytes == gathered_size) gathered_detail::write_gathered();
}

void reset_file_output() {
  holder = nullptr;
  gathered_bytes = 0;
}

void gather_blocks(bool on) { gathering = on; }

void form_statement_here(UnitRecord& unit, StaticLayout layout, TransferList list) {
  if (const auto error = form_output_records(layout.program(), list, RecordsToUnit{unit})) {
    runtime::raise_run_time_error(*error);
  }
}

}  // namespace floodeval::recordio
