// A ring of slots handed from one producer to one consumer thread, a
// record of one or more slots at a time. Each side only ever moves its own
// counter. The consumer, a thread of its own
// started by start(), works in batches of `wake_at` slots: it
// sleeps until the producer has filled the next batch, which wakes it, and
// takes the slots up to the last batch boundary. A wake-up costs about as
// much as the work of many slots, and a consumer close behind the producer
// would fight it for the same lines of memory. The rest of the ring is the
// producer's slack while the consumer wakes. When the producer waits (for
// room, or for everything to be consumed) the consumer takes everything.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <new>

#include "platform/threads.h"

namespace floodeval::recordio {

template <class Slot, unsigned slots, unsigned wake_at, unsigned max_record = 1>
class HandoverRing {
  static_assert(wake_at > 0 && wake_at < slots && max_record <= wake_at);
  static_assert((wake_at & (wake_at - 1)) == 0 && (slots & (slots - 1)) == 0,
                "batch boundaries survive the counters' wrap-around");

 public:
  // Consumes the record that starts at the slot; returns its slot count.
  using Consume = unsigned (*)(Slot&);

  explicit HandoverRing(Consume consume) : consume_(consume) {}

  // Starts the consumer thread; false when it cannot be started. The
  // producer side is used only after a start that succeeded.
  bool start() {
    if (!started_) started_ = platform::start_thread(&HandoverRing::run_consumer, this);
    return started_;
  }
  bool started() const { return started_; }

  // Producer: the first of `count` contiguous slots to fill next, once
  // there is room for them.
  Slot* free_slots(unsigned count) {
    wait_until_at_most(slots - count);
    return &ring_[queued_.load(std::memory_order_relaxed) % slots];
  }

  // Producer: hands over the record `free_slots` gave room for.
  void hand_over(unsigned count) {
    const std::uint32_t before = queued_.load(std::memory_order_relaxed);
    const std::uint32_t queued = before + count;
    queued_.store(queued, std::memory_order_release);
    if (queued / wake_at != before / wake_at) wake_consumer();
  }

  // Producer: returns once every slot handed over has been consumed; what
  // the consumer did with them is then visible.
  void drain() {
    if (started_) wait_until_at_most(0);
  }

  // A child of fork has no consumer thread and must not consume its
  // parent's slots: it starts empty and unstarted.
  void reset_in_child() {
    queued_.store(0);
    consumed_seen_ = 0;
    consumed_.store(0);
    doorbell_.store(0);
    consumer_sleeping_.store(false);
    producer_waiting_.store(false);
    started_ = false;
  }

 private:
  static void run_consumer(void* ring) { static_cast<HandoverRing*>(ring)->consume_all(); }

  // Subtle: each side stores its own flag or counter, then fences, then
  // loads the other's; of two such pairs at least one sees the other's
  // store, so a sleeper is always woken.

  void wake_consumer() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (consumer_sleeping_.load(std::memory_order_relaxed)) ring_doorbell();
  }
  void ring_doorbell() {
    doorbell_.store(doorbell_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    platform::wake_waiter(doorbell_);
  }

  static std::uint32_t last_boundary(std::uint32_t count) { return count & ~(wake_at - 1); }

  void consume_all() {
    std::uint32_t taken = consumed_.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint32_t bell = doorbell_.load(std::memory_order_acquire);
      const bool everything = producer_waiting_.load(std::memory_order_acquire);
      const std::uint32_t available = queued_.load(std::memory_order_acquire);
      const std::uint32_t until = everything ? available : last_boundary(available);
      if (static_cast<std::int32_t>(until - taken) > 0) {
        // A record that starts before `until` is whole: the producer hands
        // over records, never parts.
        while (static_cast<std::int32_t>(until - taken) > 0) {
          taken += consume_(ring_[taken % slots]);
          consumed_.store(taken, std::memory_order_release);
        }
        // A waiting producer is woken once the slots it needs are free.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (producer_waiting_.load(std::memory_order_acquire) &&
            static_cast<std::int32_t>(taken - producer_target_.load(std::memory_order_relaxed)) >= 0) {
          platform::wake_waiter(consumed_);
        }
        continue;
      }
      consumer_sleeping_.store(true, std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_seq_cst);
      // Nothing to do also while a producer waits whose slots are all
      // consumed: it is about to go on, and rings when it needs more.
      const std::uint32_t queued = queued_.load(std::memory_order_relaxed);
      const std::uint32_t due =
          producer_waiting_.load(std::memory_order_acquire) ? queued : last_boundary(queued);
      // The bell read before the checks: a ring since then ends the wait at once.
      if (static_cast<std::int32_t>(due - taken) <= 0) platform::wait_while_equal(doorbell_, bell);
      consumer_sleeping_.store(false, std::memory_order_relaxed);
    }
  }

  // Producer: waits until at most `most` slots handed over are still to be
  // consumed. The consumer's count is read again only when the count last
  // seen leaves too little room, so the two sides do not share a line of
  // memory on every slot.
  void wait_until_at_most(unsigned most) {
    const std::uint32_t queued = queued_.load(std::memory_order_relaxed);
    if (queued - consumed_seen_ <= most) return;
    consumed_seen_ = consumed_.load(std::memory_order_acquire);
    if (queued - consumed_seen_ <= most) return;
    producer_target_.store(queued - most, std::memory_order_relaxed);
    producer_waiting_.store(true, std::memory_order_release);  // with the target
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A consumer asleep short of a batch must see what waits.
    if (consumer_sleeping_.load(std::memory_order_relaxed)) ring_doorbell();
    for (;;) {
      consumed_seen_ = consumed_.load(std::memory_order_acquire);
      if (queued - consumed_seen_ <= most) break;
      platform::wait_while_equal(consumed_, consumed_seen_);
    }
    producer_waiting_.store(false, std::memory_order_relaxed);
  }

  Consume consume_;
  // A record that starts near the end runs on past it into the spare
  // slots, so that every record is contiguous; the slots it stands for at
  // the start of the ring are skipped. Left as it is: pages not yet used
  // are not touched.
  std::array<Slot, slots + max_record - 1> ring_;
  // The producer's side and the consumer's side each on lines of their own.
  alignas(64) std::atomic<std::uint32_t> queued_{0};  // slots handed over, ever
  std::atomic<std::uint32_t> doorbell_{0};            // rung to wake the consumer
  std::uint32_t consumed_seen_ = 0;
  std::atomic<bool> producer_waiting_{false};
  std::atomic<std::uint32_t> producer_target_{0};  // the count the waiting producer needs
  bool started_ = false;
  alignas(64) std::atomic<std::uint32_t> consumed_{0};  // slots consumed, ever
  std::atomic<bool> consumer_sleeping_{false};
};

// A static object that is never destroyed (a thread may still be waiting
// on it when the process ends), at an address fixed when the program is
// linked, on lines of memory of its own.
template <class T>
union alignas(64) NeverDestroyed {
  T value;
  // Default-initialized: storage without an initializer (a ring's slots)
  // is not written, so its pages stay untouched until used.
  NeverDestroyed() { new (&value) T; }
  ~NeverDestroyed() {}
};

}  // namespace floodeval::recordio
