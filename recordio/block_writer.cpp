#include "recordio/block_writer.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

namespace floodeval::recordio {
namespace {

// One producer (the run) and one consumer (the writer thread) share a ring
// of blocks; each side only ever moves its own counter.
constexpr unsigned queue_slots = 128;
// A sleeping writer is woken once this many blocks wait, not for each one:
// a wake-up costs about as much as the write itself.
constexpr unsigned wake_at = 32;

struct Writer {
  std::array<char, queue_slots * block_size> blocks;
  platform::Handle handles[queue_slots];
  void* owners[queue_slots];
  std::atomic<unsigned> queued{0};   // blocks handed over, ever; moved by the run
  std::atomic<unsigned> written{0};  // blocks taken off, ever; moved by the writer
  // Set by the writer, with `failed_owner` before it; cleared by the run.
  std::atomic<platform::WriteFailure> failure{platform::WriteFailure::none};
  void* failed_owner = nullptr;
  bool started = false;
};

// Never destroyed: the thread may still be waiting on it when the process
// ends.
Writer& writer = *new Writer;

void write_blocks() {
  unsigned taken = writer.written.load(std::memory_order_relaxed);
  for (;;) {
    writer.queued.wait(taken, std::memory_order_acquire);
    const unsigned available = writer.queued.load(std::memory_order_acquire);
    while (taken != available) {
      const unsigned slot = taken % queue_slots;
      // Nothing behind a failed block is written: the rest are only taken off.
      if (writer.failure.load(std::memory_order_relaxed) == platform::WriteFailure::none) {
        const platform::WriteFailure result = platform::write_block(
            writer.handles[slot], writer.blocks.data() + slot * block_size, block_size);
        if (result != platform::WriteFailure::none) {
          writer.failed_owner = writer.owners[slot];
          writer.failure.store(result, std::memory_order_release);
        }
      }
      ++taken;
      writer.written.store(taken, std::memory_order_release);
      writer.written.notify_one();
    }
  }
}

// A child of fork has no writer thread and must not write its parent's
// blocks: it starts with an empty queue and a thread of its own on demand.
void reset_in_child() {
  writer.queued.store(0);
  writer.written.store(0);
  writer.failure.store(platform::WriteFailure::none);
  writer.started = false;
}

void start_writer() {
  static const bool registered = pthread_atfork(nullptr, nullptr, reset_in_child) == 0;
  (void)registered;
  std::thread(write_blocks).detach();
  writer.started = true;
}

// Waits until at most `most` handed-over blocks are still to be written.
void wait_until_at_most(unsigned most) {
  const unsigned queued = writer.queued.load(std::memory_order_relaxed);
  unsigned done = writer.written.load(std::memory_order_acquire);
  if (queued - done > most) writer.queued.notify_one();  // a sleeping writer must see them
  while (queued - done > most) {
    writer.written.wait(done, std::memory_order_acquire);
    done = writer.written.load(std::memory_order_acquire);
  }
}

}  // namespace

void queue_block(platform::Handle handle, const char* block, void* owner) {
  // After a failure the run ends at the next settle; nothing more is written.
  if (writer.failure.load(std::memory_order_acquire) != platform::WriteFailure::none) return;
  if (!writer.started) start_writer();
  wait_until_at_most(queue_slots - 1);
  const unsigned queued = writer.queued.load(std::memory_order_relaxed);
  const unsigned slot = queued % queue_slots;
  std::memcpy(writer.blocks.data() + slot * block_size, block, block_size);
  writer.handles[slot] = handle;
  writer.owners[slot] = owner;
  writer.queued.store(queued + 1, std::memory_order_release);
  if ((queued + 1) % wake_at == 0) writer.queued.notify_one();
}

HeldFailure wait_for_blocks() {
  if (!writer.started) return {};
  wait_until_at_most(0);
  const platform::WriteFailure failure = writer.failure.load(std::memory_order_acquire);
  if (failure == platform::WriteFailure::none) return {};
  writer.failure.store(platform::WriteFailure::none, std::memory_order_relaxed);
  return {failure, writer.failed_owner};
}

}  // namespace floodeval::recordio
