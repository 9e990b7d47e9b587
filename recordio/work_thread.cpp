// The work thread: copies handed on by the run (handed_work.h), worked in
// batches on a thread of its own.
#include <cstddef>

#include "platform/threads.h"
#include "recordio/handover_ring.h"
#include "recordio/pipeline.h"

namespace floodeval::recordio {
namespace {

struct WorkSlot {
  HandedWork::Work work;
  void* context;
  alignas(std::max_align_t) unsigned char copy[HandedWork::max_copy_size];
};

unsigned work_on(WorkSlot& slot) {
  slot.work(slot.context, slot.copy);
  return 1;
}

struct Worker {
  HandoverRing<WorkSlot, 64, 8> ring{work_on};
};

NeverDestroyed<Worker> the_worker;
auto& ring = the_worker.value.ring;

// A child of fork has none of its parent's threads: it works here.
void reset_in_child() { ring.reset_in_child(); }

}  // namespace

bool start_work_thread() {
  // Without the fork reset a child could wait on a thread it lacks.
  static const bool fork_handled = platform::run_after_fork_in_child(reset_in_child);
  return fork_handled && ring.start();
}

bool work_thread_running() { return ring.started(); }

void* work_thread_room(HandedWork::Work work, void* context) {
  if (!ring.started()) return nullptr;
  WorkSlot& slot = *ring.free_slots(1);
  slot.work = work;
  slot.context = context;
  return slot.copy;
}

void work_thread_hand_on() { ring.hand_over(1); }

void work_thread_wait() { ring.drain(); }

}  // namespace floodeval::recordio
