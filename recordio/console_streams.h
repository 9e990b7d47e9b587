// Where a run's console goes: its standard output and standard error, and
// the console's input (file-name prompts, a deck or a report on CON). A
// run started from the command line has the process's own streams; a run
// called as a function may have text in memory, or no console at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/file_system.h"

namespace floodeval::recordio {

class OutputStream {
 public:
  // Every byte, or how the rest was refused.
  virtual platform::WriteFailure write(const char* bytes, std::size_t size) = 0;
  void write_text(std::string_view text) { (void)write(text.data(), text.size()); }

 protected:
  ~OutputStream() = default;
};

class ConsoleInput {
 public:
  // One line, whole, its line end removed: the answer to a prompt.
  virtual platform::ConsoleLine read_line() = 0;
  // The bytes up to and including the next line feed, at most `size`.
  virtual platform::ReadResult read_piece(char* buffer, std::size_t size) = 0;
  // A person types the lines (a terminal's line-at-a-time rules apply).
  virtual bool interactive() = 0;

 protected:
  ~ConsoleInput() = default;
};

// The process's own standard streams.
class ProcessOutput final : public OutputStream {
 public:
  explicit ProcessOutput(platform::Handle handle) : handle_(handle) {}
  platform::WriteFailure write(const char* bytes, std::size_t size) override {
    return platform::write_all(handle_, bytes, size);
  }

 private:
  platform::Handle handle_;
};

class ProcessInput final : public ConsoleInput {
 public:
  platform::ConsoleLine read_line() override { return input_.read_line(); }
  platform::ReadResult read_piece(char* buffer, std::size_t size) override {
    return input_.read_piece(buffer, size);
  }
  bool interactive() override { return platform::standard_input_is_interactive(); }

 private:
  platform::StandardInput input_;
};

// Text kept in memory.
class MemoryOutput final : public OutputStream {
 public:
  platform::WriteFailure write(const char* bytes, std::size_t size) override {
    text.append(bytes, size);
    return platform::WriteFailure::none;
  }
  std::string text;
};

// A console with lines given in advance (none: its input has ended).
class MemoryInput final : public ConsoleInput {
 public:
  explicit MemoryInput(std::string text = {}) : text_(std::move(text)) {}
  platform::ConsoleLine read_line() override;
  platform::ReadResult read_piece(char* buffer, std::size_t size) override;
  bool interactive() override { return false; }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace floodeval::recordio
