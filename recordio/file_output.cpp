// Blocks written as they fill, and blocks gathered into larger writes.
#include "recordio/file_output.h"

#include <cstring>
#include <memory>

#include "recordio/format_walk.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {
namespace {

constexpr std::size_t gathered_size = static_cast<std::size_t>(block_size) * gathered_blocks;

// The unit forms its blocks in its own buffer again.
void back_to_buffer(UnitRecord& unit) {
  unit.block = unit.buffer.data();
  unit.block_room = buffer_block_room;
}

}  // namespace

// The failure of a block of `unit`, as the write statement that filled it
// meets it: nothing put after that block is written at the close.
void UnitTable::fail_block(UnitRecord& unit, platform::WriteFailure failure) {
  unit.position = 0;
  back_to_buffer(unit);
  // The context and name are the failed unit's now: the next write takes
  // the slower beginning, which sets its own.
  write_ready_number_ = no_unit;
  context = runtime::StatementContext::write;
  report_name = unit.name;
  raise_write_failure(failure);
}

// A report in memory takes its blocks as they come.
platform::WriteFailure UnitTable::write_one_block(UnitRecord& unit, const char* bytes) {
  if (unit.memory != nullptr) {
    if (unit.memory->report != nullptr) unit.memory->report->append(bytes, block_size);
    return platform::WriteFailure::none;
  }
  return platform::write_block(unit.handle, bytes, block_size, sources_.faults);
}

bool UnitTable::gathers(UnitRecord& unit) {
  if (unit.block_writes == BlockWrites::undecided) {
    unit.block_writes = sources_.gather_blocks && unit.memory == nullptr && platform::is_regular_file(unit.handle)
                            ? BlockWrites::gathered
                            : BlockWrites::one_by_one;
  }
  return unit.block_writes == BlockWrites::gathered;
}

// The holder's part block goes back to its own buffer, and the blocks
// before it are written.
void UnitTable::write_gathered() {
  UnitRecord& unit = *gather_holder_;
  std::memcpy(unit.buffer.data(), unit.block, static_cast<std::size_t>(unit.position));
  back_to_buffer(unit);
  write_gathered_blocks(unit);
}

void UnitTable::write_gathered_blocks(UnitRecord& unit) {
  const std::size_t size = gathered_bytes_;
  // Taken first: a failure raised below writes its report, which settles
  // again and must find nothing left.
  gather_holder_ = nullptr;
  gathered_bytes_ = 0;
  const char* bytes = gathered_.get();
  const platform::WriteOutcome outcome = platform::write_counted(unit.handle, bytes, size, sources_.faults);
  if (outcome.failure == platform::WriteFailure::none) return;
  // Back to the last whole block that went out, then block by block from
  // there: the block that fails fails as its own write would have, and the
  // file keeps what such writes leave (the part of a block that a
  // file-size limit lets in, for one).
  const std::size_t whole = outcome.written / block_size * block_size;
  platform::WriteFailure failure = platform::cut_back(unit.handle, outcome.written - whole);
  for (std::size_t at = whole; failure == platform::WriteFailure::none && at < size; at += block_size) {
    failure = platform::write_block(unit.handle, bytes + at, block_size, sources_.faults);
  }
  if (failure != platform::WriteFailure::none) fail_block(unit, failure);
}

// The holder's block in place among the gathered ones is complete: the
// next begins after it, or, once all are in and written, at the start,
// with whatever a record put past the last.
void UnitTable::pass_gathered_block(UnitRecord& unit) {
  gathered_bytes_ += block_size;
  unit.block += block_size;
  if (gathered_bytes_ < gathered_size) return;
  write_gathered_blocks(unit);
  std::memcpy(gathered_.get(), gathered_.get() + gathered_size, static_cast<std::size_t>(unit.position));
  gather_holder_ = &unit;
  unit.block = gathered_.get();
}

void UnitTable::record_past_block(UnitRecord& unit) {
  unit.position -= block_size;
  pass_gathered_block(unit);
}

void UnitTable::block_full(UnitRecord& unit) {
  if (gather_holder_ == &unit) {
    pass_gathered_block(unit);
    return;
  }
  if (!gathers(unit)) {
    settle_other_than(unit);
    const platform::WriteFailure failure = write_one_block(unit, unit.block);
    if (failure != platform::WriteFailure::none) fail_block(unit, failure);
    return;
  }
  // The first block of a holder is gathered from its buffer; the ones
  // after it are formed in place.
  settle();
  if (!gathered_) gathered_.reset(new char[gathered_size + gathered_slack]);
  gather_holder_ = &unit;
  unit.block = gathered_.get() + gathered_bytes_;
  unit.block_room = gathered_block_room;
  std::memcpy(unit.block, unit.buffer.data(), block_size);
  pass_gathered_block(unit);
}

}  // namespace floodeval::recordio
