// The pipeline as the synchronous path sees it, and the work thread as
// handed work sees it. Without threads in the build there are neither:
// every call gives nullptr or false.
#pragma once

#include "recordio/file_output.h"
#include "recordio/handed_work.h"

namespace floodeval::recordio {

// The pipeline, its threads started, when the rule says it pays for
// `unit`; nullptr when it does not pay or a thread cannot be started (the
// unit then stays on the synchronous path, and no later unit tries again
// after a refusal).
// The pipeline once some unit uses it, else nullptr.
#if FLOODEVAL_THREADS
FileOutput* pipeline_for(const UnitRecord& unit, const PipelineRule& rule);
FileOutput* pipeline_in_use();
#else
inline FileOutput* pipeline_for(const UnitRecord&, const PipelineRule&) { return nullptr; }
inline FileOutput* pipeline_in_use() { return nullptr; }
#endif

// The work thread: one for the process, shared by every HandedWork that
// asks for it, and used by the run's thread alone. start_work_thread() is
// false when the thread cannot be started (a later call tries again).
// work_thread_room() gives the room for a copy that work_thread_hand_on()
// then hands over, or nullptr while the thread is not running (in a child
// of fork, whose parent's thread is not there); work_thread_wait()
// returns once everything handed over has been worked.
#if FLOODEVAL_THREADS
bool start_work_thread();
bool work_thread_running();
void* work_thread_room(HandedWork::Work work, void* context);
void work_thread_hand_on();
void work_thread_wait();
#else
inline bool start_work_thread() { return false; }
inline bool work_thread_running() { return false; }
inline void* work_thread_room(HandedWork::Work, void*) { return nullptr; }
inline void work_thread_hand_on() {}
inline void work_thread_wait() {}
#endif

}  // namespace floodeval::recordio
