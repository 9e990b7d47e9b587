// The hand-over ring between two threads: records of every size, many
// times round a small ring, come out whole and in order.
#include "recordio/handover_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace floodeval::recordio {
namespace {

struct Slot {
  std::uint32_t sequence;
  std::uint32_t part;    // which slot of its record
  std::uint32_t length;  // of its record
};

constexpr unsigned max_record = 7;

std::vector<std::uint32_t> seen;  // written by the consumer only
std::atomic<int> broken{0};

unsigned consume(Slot& first) {
  const Slot* record = &first;
  for (std::uint32_t k = 0; k < first.length; ++k) {
    if (record[k].sequence != first.sequence || record[k].part != k || record[k].length != first.length) {
      broken.fetch_add(1);
    }
  }
  seen.push_back(first.sequence);
  return first.length;
}

struct Holder {
  HandoverRing<Slot, 64, 16, max_record> ring{consume};
};
NeverDestroyed<Holder> holder;

TEST(HandoverRing, RecordsArriveWholeAndInOrder) {
  auto& ring = holder.value.ring;
  ASSERT_TRUE(ring.start());
  constexpr std::uint32_t records = 200000;
  for (std::uint32_t i = 0; i < records; ++i) {
    // Lengths cycle with a period prime to the ring's size, so records
    // start at every slot and run on past the end of the ring.
    const std::uint32_t length = 1 + i % max_record;
    Slot* slots = ring.free_slots(length);
    for (std::uint32_t k = 0; k < length; ++k) slots[k] = {i, k, length};
    ring.hand_over(length);
    if (i % 9973 == 0) {
      // Drained, everything handed over so far has been consumed.
      ring.drain();
      ASSERT_EQ(seen.size(), i + 1u);
    }
  }
  ring.drain();
  ASSERT_EQ(seen.size(), records);
  for (std::uint32_t i = 0; i < records; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_EQ(broken.load(), 0);
}

}  // namespace
}  // namespace floodeval::recordio
