#include "recordio/block_writer.h"

#include <pthread.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace floodeval::recordio {
namespace {

constexpr int queue_slots = 32;
// A sleeping writer is woken once this many blocks wait, not for each one:
// a wake-up costs about as much as the write itself.
constexpr int wake_at = 8;

struct Writer {
  std::mutex mutex;
  std::condition_variable work;  // the thread waits here for blocks
  std::condition_variable room;  // the run waits here for a slot, or for the queue to empty
  std::array<char, queue_slots * block_size> blocks;
  platform::Handle handles[queue_slots];
  void* owners[queue_slots];
  int first = 0;
  int count = 0;  // queued blocks, the one being written included
  platform::WriteFailure failure = platform::WriteFailure::none;
  void* failed_owner = nullptr;
  bool started = false;
  // Each side wakes the other only when it is asleep.
  bool writer_waiting = false;
  bool run_waiting = false;
};

// Never destroyed: the thread may still be waiting on it when the process
// ends.
Writer& writer = *new Writer;

// The run's own view: blocks were queued since the queue was last seen
// empty. Read and written by the run only.
bool pending = false;

void write_blocks() {
  std::unique_lock lock(writer.mutex);
  for (;;) {
    while (writer.count == 0) {
      writer.writer_waiting = true;
      writer.work.wait(lock);
      writer.writer_waiting = false;
    }
    const int slot = writer.first;
    const platform::Handle handle = writer.handles[slot];
    const char* block = writer.blocks.data() + slot * block_size;
    lock.unlock();
    const platform::WriteFailure result = platform::write_block(handle, block, block_size);
    lock.lock();
    writer.first = (writer.first + 1) % queue_slots;
    --writer.count;
    if (result != platform::WriteFailure::none) {
      writer.failure = result;
      writer.failed_owner = writer.owners[slot];
      // Nothing behind a failed block is written.
      writer.first = (writer.first + writer.count) % queue_slots;
      writer.count = 0;
    }
    if (writer.run_waiting) writer.room.notify_one();
  }
}

void wait_for_room(std::unique_lock<std::mutex>& lock, int most) {
  while (writer.count > most) {
    if (writer.writer_waiting) writer.work.notify_one();
    writer.run_waiting = true;
    writer.room.wait(lock);
    writer.run_waiting = false;
  }
}

// A child of fork has no writer thread and must not write its parent's
// blocks: it starts with an empty queue and a thread of its own on demand.
void lock_for_fork() { writer.mutex.lock(); }
void unlock_after_fork() { writer.mutex.unlock(); }
void reset_in_child() {
  new (&writer.mutex) std::mutex;
  new (&writer.work) std::condition_variable;
  new (&writer.room) std::condition_variable;
  writer.first = 0;
  writer.count = 0;
  writer.started = false;
  writer.writer_waiting = false;
  writer.run_waiting = false;
  pending = false;
}

void start_writer() {
  static const bool registered =
      pthread_atfork(lock_for_fork, unlock_after_fork, reset_in_child) == 0;
  (void)registered;
  std::thread(write_blocks).detach();
  writer.started = true;
}

}  // namespace

void queue_block(platform::Handle handle, const char* block, void* owner) {
  std::unique_lock lock(writer.mutex);
  // After a failure the run ends at the next settle; nothing more is written.
  if (writer.failure != platform::WriteFailure::none) return;
  wait_for_room(lock, queue_slots - 1);
  const int slot = (writer.first + writer.count) % queue_slots;
  std::memcpy(writer.blocks.data() + slot * block_size, block, block_size);
  writer.handles[slot] = handle;
  writer.owners[slot] = owner;
  ++writer.count;
  pending = true;
  if (!writer.started) start_writer();
  if (writer.writer_waiting && writer.count >= wake_at) writer.work.notify_one();
}

HeldFailure wait_for_blocks() {
  if (!pending) return {};
  std::unique_lock lock(writer.mutex);
  wait_for_room(lock, 0);
  pending = false;
  HeldFailure held{writer.failure, writer.failed_owner};
  writer.failure = platform::WriteFailure::none;
  return held;
}

}  // namespace floodeval::recordio
