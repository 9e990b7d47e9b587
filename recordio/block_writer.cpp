#include "recordio/block_writer.h"

#include <atomic>
#include <cstring>

#include "recordio/handover_ring.h"

namespace floodeval::recordio {

std::atomic<platform::WriteFailure> block_writer_detail::failure{platform::WriteFailure::none};

namespace {

using block_writer_detail::failure;

struct QueuedBlock {
  char bytes[block_size];
  platform::Handle handle;
  void* owner;
};

unsigned write_queued_block(QueuedBlock& block);

struct Writer {
  HandoverRing<QueuedBlock, 128, 32> ring{write_queued_block};
  // Set by the writer thread before `failure`.
  void* failed_owner = nullptr;
};

NeverDestroyed<Writer> the_writer;
Writer& writer = the_writer.value;

unsigned write_queued_block(QueuedBlock& block) {
  // Nothing behind a failed block is written: the rest are only taken off.
  if (failure.load(std::memory_order_relaxed) != platform::WriteFailure::none) return 1;
  const platform::WriteFailure result = platform::write_block(block.handle, block.bytes, block_size);
  if (result != platform::WriteFailure::none) {
    writer.failed_owner = block.owner;
    failure.store(result, std::memory_order_release);
  }
  return 1;
}

}  // namespace

bool start_block_writer() { return writer.ring.start(); }

void reset_block_writer_in_child() {
  writer.ring.reset_in_child();
  failure.store(platform::WriteFailure::none);
}


void queue_block(platform::Handle handle, const char* block, void* owner) {
  // After a failure the run ends at its next statement; nothing more is written.
  if (block_write_failed()) return;
  QueuedBlock& slot = *writer.ring.free_slots(1);
  std::memcpy(slot.bytes, block, block_size);
  slot.handle = handle;
  slot.owner = owner;
  writer.ring.hand_over(1);
}

HeldFailure wait_for_blocks() {
  writer.ring.drain();
  const platform::WriteFailure failed = failure.load(std::memory_order_acquire);
  if (failed == platform::WriteFailure::none) return {};
  failure.store(platform::WriteFailure::none, std::memory_order_relaxed);
  return {failed, writer.failed_owner};
}

}  // namespace floodeval::recordio
