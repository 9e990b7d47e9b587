// The files the program writes of its own, apart from a run's units.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace floodeval::app {

// A file of the program's own (a batch's tables, a written deck), written
// piece by piece. A failure is kept and told at the close.
class OutputFile {
 public:
  // Created, or an existing one emptied.
  bool create(std::string name) {
    name_ = std::move(name);
    const platform::OpenResult opened = platform::exists(name_)
                                            ? platform::open_existing(name_, platform::FirstUse::write)
                                            : platform::create_file(name_);
    if (opened.failure != platform::OpenFailure::none) return false;
    handle_ = opened.handle;
    if (platform::cut_if_regular(handle_, 0) != platform::WriteFailure::none) failed_ = true;
    return true;
  }
  void put(std::string_view text) {
    if (handle_ >= 0 && !failed_ &&
        platform::write_block(handle_, text.data(), text.size()) != platform::WriteFailure::none) {
      failed_ = true;
    }
  }
  // False when any of the text was lost.
  bool close() {
    if (handle_ >= 0 && platform::close_handle(handle_) != platform::WriteFailure::none) failed_ = true;
    handle_ = -1;
    return !failed_;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  platform::Handle handle_ = -1;
  bool failed_ = false;
};

}  // namespace floodeval::app
