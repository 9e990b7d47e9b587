// Handed work as the run sees it: the copies are worked here unless the
// work thread takes them (pipeline.h).
#include "recordio/handed_work.h"

#include "recordio/pipeline.h"

namespace floodeval::recordio {

HandedWork::HandedWork(Work work, void* context, bool off_the_run)
    : work_(work), context_(context), off_the_run_(off_the_run && start_work_thread()) {}

bool HandedWork::off_the_run() const { return off_the_run_ && work_thread_running(); }

void* HandedWork::room() {
  if (off_the_run_) {
    if (void* room = work_thread_room(work_, context_)) {
      in_room_here_ = false;
      return room;
    }
  }
  in_room_here_ = true;
  return here_;
}

void HandedWork::hand_on_room() {
  if (in_room_here_) {
    work_(context_, here_);
  } else {
    work_thread_hand_on();
  }
}

void HandedWork::wait() {
  if (off_the_run_) work_thread_wait();
}

}  // namespace floodeval::recordio
