// Fuzzes whole runs: any bytes as the deck. A run must end with the stop
// message and status 0, or with exactly one report on standard error and
// its status; crashes, hangs and undefined behaviour are the sanitizers'
// and the fuzzer's to catch.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/run_driver.h"
#include "platform/command_line.h"
#include "recordio/unit_table.h"
#include "runtime/termination.h"

namespace {

struct RunEnded {
  int status;
};
[[noreturn]] void throw_run_end(int status) { throw RunEnded{status}; }

std::string deck_name;
std::string report_name;

std::string contents(int fd) {
  std::string text;
  off_t size = lseek(fd, 0, SEEK_END);
  text.resize(static_cast<std::size_t>(size));
  if (size > 0 && pread(fd, text.data(), text.size(), 0) != size) __builtin_trap();
  return text;
}

void reset(int fd) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();
}

// One report: an empty line, the line with the number, the line with the
// message; each ended by carriage return and line feed.
bool is_one_report(std::string_view text) {
  constexpr std::string_view banner = "\r\nrun-time error ";
  if (text.substr(0, banner.size()) != banner) return false;
  std::size_t line_ends = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') ++line_ends;
  }
  return line_ends == 3 && text.size() >= 2 && text.substr(text.size() - 2) == "\r\n" &&
         text.find("\r\n- ") != std::string_view::npos;
}

// The program's standard output and error go into two memory files that
// each run is checked against. That needs the fuzzer's own output off
// descriptors 1 and 2 first: run with -close_fd_mask=3, which points them
// at the null device.
bool is_null_device(int fd) {
  struct stat st;
  struct stat null_device;
  return fstat(fd, &st) == 0 && stat("/dev/null", &null_device) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null_device.st_rdev;
}

void capture_standard_streams() {
  if (!is_null_device(1) || !is_null_device(2)) {
    static const char usage[] = "run_fuzzer needs -close_fd_mask=3\n";
    (void)!write(2, usage, sizeof usage - 1);
    std::abort();
  }
  // Every run writes its deck and its report: in memory where the machine
  // has a memory file system.
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  dir += "/floodeval-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  // The fuzzer reads its corpus relative to the current folder, so the
  // runs keep their files by full name instead of moving there.
  deck_name = dir + "/deck.dat";
  report_name = dir + "/report.txt";
  int null_input = open("/dev/null", O_RDONLY);
  int out = memfd_create("stdout", 0);
  int err = memfd_create("stderr", 0);
  if (null_input < 0 || out < 0 || err < 0) std::abort();
  dup2(null_input, 0);
  dup2(out, 1);
  dup2(err, 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  floodeval::runtime::set_run_end_hook(throw_run_end);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool captured = (capture_standard_streams(), true);
  (void)captured;
  int deck = open(deck_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (deck < 0 || write(deck, data, size) != static_cast<ssize_t>(size)) __builtin_trap();
  close(deck);
  unlink(report_name.c_str());
  reset(1);
  reset(2);

  static std::string names[] = {"floodeval", deck_name, report_name};
  static char* argv[] = {names[0].data(), names[1].data(), names[2].data(), nullptr};
  floodeval::platform::set_arguments(3, argv);
  int status = -1;
  try {
    floodeval::runtime::start_up();
    floodeval::recordio::set_up_units();
    floodeval::analysis::run();
  } catch (const RunEnded& ended) {
    status = ended.status;
  }

  const std::string out = contents(1);
  const std::string err = contents(2);
  switch (status) {
    case 0:
      if (out != "Stop - Program terminated.\r\n" || !err.empty()) __builtin_trap();
      break;
    case 1:    // the record layer, input conversion, the power operation
    case 129:  // invalid
    case 131:  // divide by 0
    case 132:  // overflow
      if (!out.empty() || !is_one_report(err)) __builtin_trap();
      break;
    default:
      __builtin_trap();
  }
  return 0;
}
