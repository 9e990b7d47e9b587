#include "platform/output_file.h"

#include <optional>
#include <utility>

#include "platform/file_patterns.h"

namespace floodeval::platform {
namespace {

constexpr std::string_view partial_suffix = ".partial";
// The longest name of a folder's entry most file systems take (bytes on
// Linux, UTF-16 units on Windows, never more than the UTF-8 bytes).
constexpr std::size_t longest_entry = 255;

}  // namespace

std::string partial_name(const std::string& name) {
  std::string partial = full_path(name).value_or(name);
  // A name that is long already is cut, at the start of a character, so
  // that its partial name can still be made.
  const std::size_t separator = partial.find_last_of("/\\");
  const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
  std::size_t end = partial.size();
  if (end - start > longest_entry - partial_suffix.size()) {
    end = start + longest_entry - partial_suffix.size();
    while (end > start && (static_cast<unsigned char>(partial[end]) & 0xC0) == 0x80) --end;
  }
  partial.resize(end);
  return partial.append(partial_suffix);
}

OutputFile::~OutputFile() { abandon(); }

OutputFile::Opened OutputFile::create(std::string name) {
  name_ = std::move(name);
  bool replaces = false;
  if (exists(name_)) {
    // Opened as a run would open it to write it: a file that may not be
    // written is refused as before, and only a special file is kept open.
    const OpenResult opened = open_existing(name_, FirstUse::write);
    if (opened.failure != OpenFailure::none) return Opened::refused;
    if (!is_regular_file(opened.handle)) {
      handle_ = opened.handle;
      return Opened::ready;
    }
    (void)close_handle(opened.handle);
    replaces = true;
  }
  const std::optional<std::string> target = full_path(name_);
  if (!target) return Opened::refused;
  target_ = *target;
  partial_ = partial_name(name_);
  const PartialFile partial = create_partial(partial_);
  if (partial.in_use) return Opened::in_use;
  if (partial.failure != OpenFailure::none) return Opened::refused;
  handle_ = partial.handle;
  if (replaces && !copy_permissions(target_, handle_)) failed_ = true;
  return Opened::ready;
}

void OutputFile::put(std::string_view text) {
  if (handle_ >= 0 && !failed_ &&
      write_block(handle_, text.data(), text.size()) != WriteFailure::none) {
    failed_ = true;
  }
}

bool OutputFile::close() {
  if (handle_ < 0) return !failed_;
  if (partial_.empty()) {
    if (close_handle(handle_) != WriteFailure::none) failed_ = true;
    handle_ = -1;
    return !failed_;
  }
  // Stored, then renamed while it is still held, so that no other run can
  // take the partial name meanwhile.
  if (!failed_ && flush_to_storage(handle_) != WriteFailure::none) failed_ = true;
  if (!failed_ && !replace_file(partial_, target_)) failed_ = true;
  if (failed_) {
    abandon();
    return false;
  }
  // What a close could still report, the flush has reported already.
  (void)close_handle(handle_);
  handle_ = -1;
  return true;
}

void OutputFile::abandon() {
  if (handle_ < 0) return;
  if (!partial_.empty()) (void)remove_file(partial_);
  (void)close_handle(handle_);
  handle_ = -1;
  failed_ = true;
}

}  // namespace floodeval::platform
