// Handed work on each of its ways: worked here, on the work thread, and
// with the thread refused (worked here). Every way works every copy once,
// in order; only the thread works them off the run's thread, and only
// there may hand_on() return before the work is done.
#include "recordio/handed_work.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "platform/threads.h"

namespace floodeval::recordio {
namespace {

thread_local bool on_the_run = false;

// About as large as a case's copy, so that the thread's slots are filled
// as the exports fill them.
struct Numbered {
  int number;
  char rest[1800] = {};
};

struct Worked {
  std::vector<int> numbers;
  int off_the_run = 0;
};

void note(void* worked, void* copy) {
  Worked& w = *static_cast<Worked*>(worked);
  w.numbers.push_back(std::launder(static_cast<Numbered*>(copy))->number);
  if (!on_the_run) ++w.off_the_run;
}

TEST(HandedWork, EveryCopyWorkedOnceInOrder) {
  struct Way {
    const char* name;
    bool asked, refused, on_thread;
  };
  // Refused before the thread is started: once started, it serves the
  // whole process.
  const Way ways[] = {{"here", false, false, false}, {"refused", true, true, false}, {"thread", true, false, true}};
  on_the_run = true;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    platform::refuse_thread_starts(way.refused);
    Worked worked;
    int late = 0;  // copies not yet worked when hand_on() returned
    {
      HandedWork work(note, &worked, way.asked);
      EXPECT_EQ(work.off_the_run(), way.on_thread);
      // Past the ring's wrap-around and its waits for room; then more
      // after a wait, short of a batch, left for the destructor.
      for (int n = 0; n < 1000; ++n) {
        work.hand_on<Numbered>(n);
        if (!way.on_thread && worked.numbers.size() != static_cast<std::size_t>(n) + 1) ++late;
      }
      work.wait();
      EXPECT_EQ(worked.numbers.size(), 1000u);
      for (int n = 1000; n < 1005; ++n) work.hand_on<Numbered>(n);
    }
    platform::refuse_thread_starts(false);
    EXPECT_EQ(late, 0);
    ASSERT_EQ(worked.numbers.size(), 1005u);
    for (int n = 0; n < 1005; ++n) ASSERT_EQ(worked.numbers[static_cast<std::size_t>(n)], n);
    EXPECT_EQ(worked.off_the_run, way.on_thread ? 1005 : 0);
  }
}

}  // namespace
}  // namespace floodeval::recordio
