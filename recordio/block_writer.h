// Full blocks of file units leave through a writer thread, so that the
// system's copying of one block overlaps the forming of the records after
// it. The blocks still go out in order, one write of 1024 bytes each.
// Blocks are handed over by one thread at a time: the forming thread of
// write_queue.h, or the run itself once that has settled.
//
// A write that fails is held back until the run next shows anything (a
// report, the stop message, a device transfer, the run end); the record
// layer raises it there as if it had just happened. No block queued behind
// the failing one is written.
#pragma once

#include "platform/file_system.h"

namespace floodeval::recordio {

inline constexpr int block_size = 1024;

// Queues a copy of `block` (block_size bytes) for `handle`; `owner`
// comes back with a failure of this block. After a failure nothing more
// is queued.
void queue_block(platform::Handle handle, const char* block, void* owner);

struct HeldFailure {
  platform::WriteFailure failure = platform::WriteFailure::none;
  void* owner = nullptr;
};

// Returns once every queued block is written, with the failure of the one
// that failed, if any; the failure is handed out once.
HeldFailure wait_for_blocks();

}  // namespace floodeval::recordio
