// The operating system's files, reached by name and by handle. Everything
// above this layer speaks of handles and blocks; errno stays in here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace floodeval::platform {

using Handle = int;

// Why an open or create was refused, in the record layer's own terms.
enum class OpenFailure {
  none,
  not_found,       // the file, its directory or its drive does not exist
  access_denied,   // permissions, a directory, a locked file
  no_handle_left,  // the process or the system is out of file handles
  already_exists,  // an exclusive create found the name taken
  malformed,       // the request itself was rejected (name too long, ...)
};

struct OpenResult {
  Handle handle = -1;
  OpenFailure failure = OpenFailure::none;
};

// How a unit will use its file first: a deck is read, a report written.
enum class FirstUse { read, write };

// Opens an existing file or device by name, as bytes: no line-end
// translation of any kind happens below us. A regular file is opened for
// reading and writing. A pipe, a FIFO, a character device or a socket is
// opened in the direction of its first use only: a FIFO held open for both
// would hold its own write end, and its end of data would never come.
OpenResult open_existing(const std::string& name, FirstUse use);

// Creates an ordinary writable file; fails with already_exists when the
// name came into being since it was tested.
OpenResult create_file(const std::string& name);

bool exists(const std::string& name);
// True when `name` reaches an ordinary file (links followed), one that
// can be read twice: not a folder, a pipe or a device.
bool names_regular_file(const std::string& name);

// Locks a regular file against other runs: a shared lock for a file that
// is read, an exclusive one for a file that is written. False when another
// process holds a lock that conflicts. Special files, and file systems
// that keep no locks, are left unlocked. The lock lasts until the handle
// is closed.
bool lock_for(Handle handle, FirstUse use);

enum class WriteFailure { none, no_space, access_denied, short_write };

// A seam for tests: faults the write, cut and close below meet in place
// of the operating system's answer, when a test hands them one. The next
// operation of a kind on a handle other than the standard streams fails
// as if the system had refused it with the error number `error` (a close
// still releases the handle). Each fault fires once. Each run or test
// owns its own; without one, nothing is ever injected.
enum class Fault { write, cut, close };
class FaultInjection {
 public:
  void inject(Fault kind, int error) { pending_[static_cast<int>(kind)] = error; }
  // The error number set for this operation, or 0. The standard streams
  // (handles 0 to 2) carry the test's own output and are never failed.
  int take(Fault kind, Handle handle) {
    int& pending = pending_[static_cast<int>(kind)];
    if (handle <= 2 || pending == 0) return 0;
    const int error = pending;
    pending = 0;
    return error;
  }

 private:
  int pending_[3] = {};
};

// What `faults`, when there are any, hold for this operation, or 0.
inline int injected_error(FaultInjection* faults, Fault kind, Handle handle) {
  return faults != nullptr ? faults->take(kind, handle) : 0;
}

struct ReadResult {
  std::size_t count = 0;  // bytes placed in the buffer
  bool end_of_file = false;  // the read met the end of the data
  bool refused = false;      // the operating system refused the read
};

// Reads until `size` bytes are in or the data ends; a short count alone
// never stands for the end of the file (pipes deliver in pieces).
ReadResult read_block(Handle handle, char* buffer, std::size_t size);

// Reads at most `size` bytes in one request: a device's line at a time.
ReadResult read_some(Handle handle, char* buffer, std::size_t size);

// Writes every byte, going on after short writes. A handle left
// non-blocking by another process is waited on, not failed. A reader that
// has gone and a file-size limit are failures like a full disk (once
// ignore_write_signals has run, neither ends the process).
WriteFailure write_block(Handle handle, const char* bytes, std::size_t size, FaultInjection* faults = nullptr);

// As write_block, and also how many bytes went out before a failure.
struct WriteOutcome {
  WriteFailure failure = WriteFailure::none;
  std::size_t written = 0;
};
WriteOutcome write_counted(Handle handle, const char* bytes, std::size_t size, FaultInjection* faults = nullptr);

// Takes back the last `count` bytes written through the handle to a
// regular file: the file is cut where they began, and the next write goes
// there.
WriteFailure cut_back(Handle handle, std::size_t count);

// Cuts a regular file that is longer than `position` there. Devices,
// pipes and other special files have no length to cut and are left as
// they are. A cut that fails is reported as the write it stands before.
WriteFailure cut_if_regular(Handle handle, std::int64_t position, FaultInjection* faults = nullptr);

// True for an ordinary file (not a device, pipe or directory).
bool is_regular_file(Handle handle);

// Closes the handle. Network and quota file systems report writes they
// could not store only here: such a failure is a failed write.
WriteFailure close_handle(Handle handle, FaultInjection* faults = nullptr);

// A reader that has gone (SIGPIPE) and a file-size limit (SIGXFSZ) would
// end the process in the middle of a write. Ignored, each makes the write
// fail, and the record layer reports it and still closes every unit.
void ignore_write_signals();

// A file written whole is written first under a name of its own beside
// its target, then put in the target's place in one step: the target is
// its old file or the whole new one, never a part of either.

// Creates `name` afresh as an empty ordinary file, locked against other
// runs (as lock_for locks a file that is written) for as long as the
// handle is open. A file left there by a run that did not finish is
// removed first; one that another run holds gives in_use, and a link, a
// folder or a special file at the name is refused (access_denied).
struct PartialFile {
  Handle handle = -1;
  OpenFailure failure = OpenFailure::none;
  bool in_use = false;
};
PartialFile create_partial(const std::string& name);

// Gives the file behind `handle` the permissions of the file `model`
// (on Windows its attributes). False when they could not be set.
bool copy_permissions(const std::string& model, Handle handle);

// Asks the system to store what was written through the handle; a write
// it could not store is reported here, before the file takes any place.
WriteFailure flush_to_storage(Handle handle);

// Renames the file `from` to `to` in one step, replacing a file of that
// name; `from` may still be open. False when nothing changed.
bool replace_file(const std::string& from, const std::string& to);

// The full path of a name against the current directory, with symbolic
// links resolved; empty when none can be formed (a directory is missing).
// A link whose target does not exist yet gives the path of that target:
// the file a create through the link would make.
std::optional<std::string> full_path(const std::string& name);

// What one file is, whatever name, link or handle reaches it: the device
// (the volume) that holds it and its number there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::array<unsigned char, 16> file{};
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a name reaches, links followed; empty when the
// name reaches nothing.
std::optional<FileIdentity> identity_of(const std::string& name);

// The identity of the file behind a handle, the standard streams' too.
std::optional<FileIdentity> identity_of(Handle handle);

// True when both names exist and reach the same file (hard links too).
bool same_existing_file(const std::string& a, const std::string& b);

// The standard stream (1 or 2, or with `or_input` also 0) whose regular
// file `name` reaches: those this run writes to, and the one the console
// reads.
std::optional<Handle> standard_stream_behind(const std::string& name, bool or_input);
inline bool behind_standard_stream(const std::string& name, bool or_input) {
  return standard_stream_behind(name, or_input).has_value();
}

}  // namespace floodeval::platform
