// Work the run hands off its own thread. The run makes a copy of what the
// work needs, and hand_on() puts it where the work is done: on a thread of
// its own, where the build has threads and the system gives one, so that
// the run does not wait for it; else here, before hand_on() returns.
// Either way the copies are worked one at a time, in the order handed on,
// and wait() returns once every copy handed on has been worked; what the
// work did is then visible to the run.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace floodeval::recordio {

class HandedWork {
 public:
  // Does the work on a copy; `context` is the one given below.
  using Work = void (*)(void* context, void* copy);
  // The largest copy, in bytes.
  static constexpr std::size_t max_copy_size = 2048;

  // With `off_the_run`, the work is done on the thread if one can be
  // started. `context`, and everything the work reaches, must last until
  // the wait() after the last hand_on(); the destructor waits.
  HandedWork(Work work, void* context, bool off_the_run);
  ~HandedWork() { wait(); }
  HandedWork(const HandedWork&) = delete;
  HandedWork& operator=(const HandedWork&) = delete;

  // Makes a `Copy` from `from` and hands it on. The work finds it with
  // std::launder(static_cast<Copy*>(copy)); it is never destroyed.
  template <class Copy, class... From>
  void hand_on(From&&... from) {
    static_assert(std::is_trivially_destructible_v<Copy>);
    static_assert(sizeof(Copy) <= max_copy_size && alignof(Copy) <= alignof(std::max_align_t));
    ::new (room()) Copy{std::forward<From>(from)...};
    hand_on_room();
  }

  void wait();

  // True while the copies go to the thread.
  bool off_the_run() const;

 private:
  void* room();
  void hand_on_room();

  Work work_;
  void* context_;
  bool off_the_run_;
  bool in_room_here_ = true;
  alignas(std::max_align_t) unsigned char here_[max_copy_size];
};

}  // namespace floodeval::recordio
