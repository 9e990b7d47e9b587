// A deck read by the program itself, apart from a run. A regular file is
// read ahead, 64 KiB at a time, and handed out in the blocks the unit asks
// for, each as its own read would have given it: the bytes a failed read
// gave, the end of the data, and the failure once the block it came in is
// handed out. A pipe, a terminal or a device is read block by block.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/read_only_file.h"
#include "recordio/unit_table.h"

namespace floodeval::app {

class DeckFile final : public recordio::DeckReader {
 public:
  explicit DeckFile(platform::ReadOnlyFile& file) : file_(file), ahead_(file.regular()) {
    if (ahead_) buffer_.resize(ahead_size);
  }

  platform::ReadResult read(char* buffer, std::size_t size) override {
    if (!ahead_) {
      const platform::ReadResult r = file_.read(buffer, size);
      failed_ = !file_.ok();
      return r;
    }
    if (held() < size && !ended_) fill();
    platform::ReadResult r;
    r.count = std::min(size, held());
    std::memcpy(buffer, buffer_.data() + first_, r.count);
    first_ += r.count;
    // A block the file filled did not meet its end, as its own read would
    // not have.
    r.end_of_file = r.count < size;
    if (r.end_of_file) failed_ = !file_.ok();
    return r;
  }

  // A read handed out so far has failed.
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t ahead_size = 65536;

  std::size_t held() const { return last_ - first_; }
  void fill() {
    std::memmove(buffer_.data(), buffer_.data() + first_, held());
    last_ = held();
    first_ = 0;
    const platform::ReadResult r = file_.read(buffer_.data() + last_, buffer_.size() - last_);
    last_ += r.count;
    ended_ = r.end_of_file;
  }

  platform::ReadOnlyFile& file_;
  const bool ahead_;
  std::vector<char> buffer_;
  std::size_t first_ = 0;  // the bytes held, not yet handed out
  std::size_t last_ = 0;
  bool ended_ = false;     // the file's data have ended
  bool failed_ = false;
};

}  // namespace floodeval::app
