#include "platform/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the C library lacks a flag, it has nothing to ask for: no line-end
// translation to turn off, no descriptor inherited by a child.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

namespace floodeval::platform {
namespace {

ReadOnlyFile refused(int error) {
  ReadOnlyFile f;
  f.reason = std::strerror(error);
  return f;
}

// Everything up to the end of the data, or the refusal.
ReadOnlyFile read_to_end(int fd) {
  ReadOnlyFile f;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refused(errno);
    if (n == 0) break;
    f.bytes.append(block, static_cast<std::size_t>(n));
  }
  f.ok = true;
  return f;
}

}  // namespace

ReadOnlyFile read_standard_input() { return read_to_end(0); }

ReadOnlyFile read_whole_file(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refused(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return refused(EISDIR);
  }
  ReadOnlyFile f = read_to_end(fd);
  ::close(fd);
  return f;
}

}  // namespace floodeval::platform
