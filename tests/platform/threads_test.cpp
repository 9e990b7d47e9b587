// The pipeline's threads compute as the run does: a thread starts with
// the x87 control word of the thread that started it, on Linux by the
// system's own rule, on Windows because it is handed over.
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/machine.h"

namespace floodeval::platform {
namespace {

#if FLOODEVAL_HAS_FPU_CONTROL_WORD
std::atomic<std::uint32_t> seen_word{0};
std::atomic<bool> seen{false};

void report_control_word(void*) {
  seen_word.store(read_fpu_control_word());
  seen.store(true);
}

TEST(Threads, AThreadStartsWithItsCreatorsControlWord) {
  const std::uint16_t saved = read_fpu_control_word();
  // Rounding up, 64-bit precision, every exception masked: no system's
  // default.
  const std::uint16_t word = 0x0B7F;
  load_fpu_control_word(word);
  const bool started = start_thread(report_control_word, nullptr);
  load_fpu_control_word(saved);
  ASSERT_TRUE(started);
  for (int waited = 0; !seen.load() && waited < 10000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(seen.load()) << "the thread never ran";
  EXPECT_EQ(seen_word.load() & 0x1F3F, word & 0x1F3F);
}
#endif

}  // namespace
}  // namespace floodeval::platform
