// The pipeline's block writer: full blocks of file units leave through a
// thread of their own, so that the system's copying of one block overlaps
// the forming of the records after it. The blocks still go out in order,
// one write of 1024 bytes each. Part of the pipeline (file_output.h);
// blocks are handed over by its producer only.
//
// A write that fails is held; the pipeline raises it at the next write
// statement or settle, as if it had just happened. No block queued behind
// the failing one is written.
#pragma once

#include <atomic>

#include "platform/file_system.h"

namespace floodeval::recordio {

inline constexpr int block_size = 1024;

// Starts the writer thread; false when it cannot be started.
bool start_block_writer();

// Queues a copy of `block` (block_size bytes) for `handle`; `owner`
// comes back with a failure of this block. After a failure nothing more
// is queued.
void queue_block(platform::Handle handle, const char* block, void* owner);

namespace block_writer_detail {
// Set by the writer thread when a block fails; cleared by the run.
extern std::atomic<platform::WriteFailure> failure;
}  // namespace block_writer_detail

// True once a queued block has failed to be written. Inline: the pipeline
// looks at every write statement.
inline bool block_write_failed() {
  return block_writer_detail::failure.load(std::memory_order_acquire) != platform::WriteFailure::none;
}

struct HeldFailure {
  platform::WriteFailure failure = platform::WriteFailure::none;
  void* owner = nullptr;
};

// Returns once every queued block is written, with the failure of the one
// that failed, if any; the failure is handed out once.
HeldFailure wait_for_blocks();

// In the child of a fork: no writer thread, nothing queued.
void reset_block_writer_in_child();

}  // namespace floodeval::recordio
