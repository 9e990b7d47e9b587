// Files and streams under the record layer: locks between runs, handles
// left non-blocking, and the faults a test can inject.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"

namespace floodeval::platform {
namespace {

std::string scratch_file(const std::string& contents) {
  std::string name = ::testing::TempDir() + "floodeval-platform-XXXXXX";
  const int fd = ::mkstemp(name.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, contents.data(), static_cast<unsigned>(contents.size())),
            static_cast<ssize_t>(contents.size()));
  ::close(fd);
  return name;
}

std::string contents_of(const std::string& name) {
  std::string text(64, '\0');
  const int fd = ::open(name.c_str(), O_RDONLY);
  const ssize_t n = ::read(fd, text.data(), static_cast<unsigned>(text.size()));
  ::close(fd);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// Runs on several threads of one process hold their files at once, each
// as few as one run needs and together far more than any fixed table
// would have held: every open succeeds, as in separate processes.
TEST(OpenFiles, RunsOnSeveralThreadsHoldHundredsAtOnce) {
  constexpr int threads = 6;
  constexpr int per_thread = 50;
  std::atomic<int> holding{0};
  std::vector<std::string> failures(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::string& failed = failures[static_cast<std::size_t>(t)];
      std::vector<std::string> names;
      std::vector<Handle> handles;
      for (int i = 0; i < per_thread; ++i) {
        names.push_back(::testing::TempDir() + "floodeval-open-" + std::to_string(::getpid()) + "-" +
                        std::to_string(t) + "-" + std::to_string(i));
        ::unlink(names.back().c_str());
        const OpenResult opened = create_file(names.back());
        if (opened.failure != OpenFailure::none) failed += " open " + std::to_string(i);
        handles.push_back(opened.handle);
      }
      // Every thread holds all its files before any lets one go.
      ++holding;
      while (holding.load() < threads) std::this_thread::yield();
      for (int i = 0; i < per_thread; ++i) {
        const std::string text = names[static_cast<std::size_t>(i)];
        const Handle handle = handles[static_cast<std::size_t>(i)];
        if (handle < 0) continue;
        if (write_block(handle, text.data(), text.size()) != WriteFailure::none) failed += " write";
        if (close_handle(handle) != WriteFailure::none) failed += " close";
      }
      for (const std::string& name : names) {
        if (contents_of(name) != name.substr(0, 64)) failed += " contents of " + name;
        ::unlink(name.c_str());
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

// Two runs each open the file on a handle of their own.
TEST(FileLocks, ReadersShareAFileAndAWriterHasItAlone) {
  struct Case {
    FirstUse holder, other;
    bool other_gets_it;
  };
  const Case cases[] = {
      {FirstUse::read, FirstUse::read, true},
      {FirstUse::read, FirstUse::write, false},
      {FirstUse::write, FirstUse::read, false},
      {FirstUse::write, FirstUse::write, false},
  };
  const std::string name = scratch_file("deck");
  for (const Case& c : cases) {
    const OpenResult holder = open_existing(name, c.holder);
    const OpenResult other = open_existing(name, c.other);
    ASSERT_GE(holder.handle, 0);
    ASSERT_GE(other.handle, 0);
    EXPECT_TRUE(lock_for(holder.handle, c.holder));
    EXPECT_EQ(lock_for(other.handle, c.other), c.other_gets_it)
        << static_cast<int>(c.holder) << " then " << static_cast<int>(c.other);
    close_handle(holder.handle);
    // The lock goes with the handle that held it.
    EXPECT_TRUE(lock_for(other.handle, FirstUse::write));
    close_handle(other.handle);
  }
  ::unlink(name.c_str());
}

TEST(InjectedFaults, FailOnceAsTheSystemsErrorWouldAndKeepTheFile) {
  struct Case {
    Fault kind;
    int error;
    WriteFailure expected;
    const char* after_next;  // the file once the next one has gone through
  };
  const Case cases[] = {
      {Fault::close, EIO, WriteFailure::no_space, nullptr},
#ifdef EDQUOT  // not an error number of Windows' C library
      {Fault::close, EDQUOT, WriteFailure::no_space, nullptr},
#endif
      {Fault::cut, EIO, WriteFailure::no_space, "old"},
      {Fault::cut, EPERM, WriteFailure::access_denied, "old"},
      {Fault::write, ENOSPC, WriteFailure::no_space, "new report"},
      {Fault::write, EACCES, WriteFailure::access_denied, "new report"},
  };
  for (const Case& c : cases) {
    const std::string name = scratch_file("old report");
    const Handle handle = open_existing(name, FirstUse::write).handle;
    ASSERT_GE(handle, 0);
    FaultInjection faults;
    faults.inject(c.kind, c.error);
    WriteFailure got = WriteFailure::none;
    switch (c.kind) {
      case Fault::write: got = write_block(handle, "new", 3, &faults); break;
      case Fault::cut: got = cut_if_regular(handle, 0, &faults); break;
      case Fault::close: got = close_handle(handle, &faults); break;
    }
    EXPECT_EQ(got, c.expected) << static_cast<int>(c.kind) << " " << c.error;
    EXPECT_EQ(contents_of(name), "old report") << "nothing was written or cut";
    if (c.kind == Fault::close) {
      // A failed close still releases the handle: it is no handle now.
      EXPECT_EQ(write_block(handle, "new", 3), WriteFailure::access_denied);
    } else {
      // Once only: the next one goes through.
      EXPECT_EQ(c.kind == Fault::write ? write_block(handle, "new", 3, &faults) : cut_if_regular(handle, 3, &faults),
                WriteFailure::none);
      EXPECT_EQ(contents_of(name), c.after_next);
      EXPECT_EQ(close_handle(handle, &faults), WriteFailure::none);
    }
    ::unlink(name.c_str());
  }
}

TEST(InjectedFaults, ACutThatChangesNothingIsNotMade) {
  const std::string name = scratch_file("same");
  const Handle handle = open_existing(name, FirstUse::write).handle;
  FaultInjection faults;
  faults.inject(Fault::cut, EIO);
  EXPECT_EQ(cut_if_regular(handle, 4, &faults), WriteFailure::none);
  EXPECT_EQ(cut_if_regular(handle, 0, &faults), WriteFailure::no_space) << "the fault waited for a real cut";
  close_handle(handle);
  ::unlink(name.c_str());
}

// The record layer's way back from a large write that failed: what went
// out is counted, and the part of a block past the last whole one is
// taken back, so the next write goes where that block began.
TEST(CountedWrites, WhatIsTakenBackIsCutAndWrittenOver) {
  const std::string name = scratch_file("");
  const Handle handle = open_existing(name, FirstUse::write).handle;
  const std::string blocks(3000, 'b');
  const WriteOutcome out = write_counted(handle, blocks.data(), blocks.size());
  EXPECT_EQ(out.failure, WriteFailure::none);
  EXPECT_EQ(out.written, 3000u);
  EXPECT_EQ(cut_back(handle, 3000 - 2048), WriteFailure::none);
  EXPECT_EQ(cut_back(handle, 0), WriteFailure::none);
  EXPECT_EQ(write_block(handle, "xyz", 3), WriteFailure::none);
  FaultInjection faults;
  faults.inject(Fault::write, ENOSPC);
  const WriteOutcome failed = write_counted(handle, "lost", 4, &faults);
  EXPECT_EQ(failed.failure, WriteFailure::no_space);
  EXPECT_EQ(failed.written, 0u);
  close_handle(handle);
  std::string text(4096, '\0');
  const int fd = ::open(name.c_str(), O_RDONLY);
  const ssize_t n = ::read(fd, text.data(), static_cast<unsigned>(text.size()));
  ::close(fd);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(text, std::string(2048, 'b') + "xyz");
  ::unlink(name.c_str());
}

// A partial file is made afresh, held by one run at a time, and renamed
// over its target while it is still open.
TEST(PartialFiles, ALeftoverIsMadeAfreshAndAHeldOneIsInUse) {
  const std::string target = scratch_file("old deck");
  const std::string partial = scratch_file("left by a run that was killed");
  const PartialFile first = create_partial(partial);
  ASSERT_GE(first.handle, 0);
  EXPECT_FALSE(first.in_use);
  EXPECT_EQ(contents_of(partial), "");
  const PartialFile second = create_partial(partial);
  EXPECT_TRUE(second.in_use);
  EXPECT_LT(second.handle, 0);
  EXPECT_EQ(write_block(first.handle, "new deck", 8), WriteFailure::none);
  EXPECT_TRUE(copy_permissions(target, first.handle));
  EXPECT_EQ(flush_to_storage(first.handle), WriteFailure::none);
  EXPECT_TRUE(replace_file(partial, target));
  EXPECT_EQ(close_handle(first.handle), WriteFailure::none);
  EXPECT_EQ(contents_of(target), "new deck");
  EXPECT_FALSE(exists(partial));
  // Gone with the rename: the name is free for the next run.
  const PartialFile next = create_partial(partial);
  ASSERT_GE(next.handle, 0);
  EXPECT_FALSE(replace_file(partial + ".missing", target));
  EXPECT_EQ(contents_of(target), "new deck");
  close_handle(next.handle);
  ::unlink(partial.c_str());
  ::unlink(target.c_str());
}

#ifndef _WIN32
TEST(PartialFiles, ALinkAFolderOrAFifoAtTheNameIsRefused) {
  const std::string target = scratch_file("deck");
  const std::string partial = scratch_file("");
  ::unlink(partial.c_str());
  const auto refused = [&] {
    const PartialFile made = create_partial(partial);
    if (made.handle >= 0) close_handle(made.handle);
    return made.handle < 0 && !made.in_use && made.failure == OpenFailure::access_denied;
  };
  ASSERT_EQ(::symlink(target.c_str(), partial.c_str()), 0);
  EXPECT_TRUE(refused()) << "a link";
  EXPECT_EQ(contents_of(target), "deck");
  ::unlink(partial.c_str());
  ASSERT_EQ(::mkdir(partial.c_str(), 0700), 0);
  EXPECT_TRUE(refused()) << "a folder";
  ::rmdir(partial.c_str());
  ASSERT_EQ(::mkfifo(partial.c_str(), 0600), 0);
  EXPECT_TRUE(refused()) << "a FIFO, which is not opened";
  ::unlink(partial.c_str());
  ::unlink(target.c_str());
}

TEST(PartialFiles, TakeTheModelsPermissions) {
  const std::string model = scratch_file("");
  const std::string partial = scratch_file("");
  ::unlink(partial.c_str());
  ASSERT_EQ(::chmod(model.c_str(), 0640), 0);
  const PartialFile made = create_partial(partial);
  ASSERT_GE(made.handle, 0);
  EXPECT_TRUE(copy_permissions(model, made.handle));
  struct stat st;
  ASSERT_EQ(::fstat(made.handle, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(copy_permissions(model + ".missing", made.handle));
  close_handle(made.handle);
  ::unlink(partial.c_str());
  ::unlink(model.c_str());
}
#endif

// A parent on Windows cannot leave an ordinary handle non-blocking: these
// are POSIX cases.
#ifndef _WIN32
struct NonBlockingPipe {
  int read_end = -1;
  int write_end = -1;
  NonBlockingPipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    read_end = ends[0];
    write_end = ends[1];
  }
  ~NonBlockingPipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
};

// A parent may leave a standard stream non-blocking: a full pipe is
// waited on, never a full disk.
TEST(NonBlockingHandles, AWriteWaitsForTheReader) {
  NonBlockingPipe pipe;
  const std::string report(1 << 20, 'r');  // many times what a pipe holds
  std::string received;
  std::thread reader([&] {
    char piece[4096];
    for (;;) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const ssize_t n = ::read(pipe.read_end, piece, sizeof piece);
      if (n == 0) return;
      if (n > 0) received.append(piece, static_cast<std::size_t>(n));
    }
  });
  EXPECT_EQ(write_block(pipe.write_end, report.data(), report.size()), WriteFailure::none);
  ::close(pipe.write_end);
  pipe.write_end = -1;
  reader.join();
  EXPECT_EQ(received.size(), report.size());
}

// Bytes that come in pieces, with pauses between them: a short read is
// not the end of the data, and an empty non-blocking pipe is waited on.
TEST(NonBlockingHandles, AReadWaitsForTheWriterAndTakesAWholeBlock) {
  NonBlockingPipe pipe;
  std::thread writer([&] {
    for (int piece = 0; piece < 4; ++piece) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(::write(pipe.write_end, std::string(300, static_cast<char>('a' + piece)).data(), 300), 300);
    }
    ::close(pipe.write_end);
    pipe.write_end = -1;
  });
  char block[1024];
  const ReadResult full = read_block(pipe.read_end, block, sizeof block);
  EXPECT_EQ(full.count, 1024u);
  EXPECT_FALSE(full.end_of_file);
  EXPECT_EQ(std::string(block + 899, 2), "cd");
  const ReadResult rest = read_block(pipe.read_end, block, sizeof block);
  writer.join();
  EXPECT_EQ(rest.count, 176u);
  EXPECT_TRUE(rest.end_of_file);
  EXPECT_FALSE(rest.refused);
}

TEST(NonBlockingHandlesDeathTest, TheConsoleWaitsForItsLine) {
  EXPECT_EXIT(
      {
        NonBlockingPipe pipe;
        ::dup2(pipe.read_end, standard_input);
        std::thread writer([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          (void)::write(pipe.write_end, "deck.dat\n", 9);
        });
        StandardInput input;
        const ConsoleLine line = input.read_line();
        writer.join();
        std::exit(line.ended && line.text == "deck.dat" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
}  // namespace floodeval::platform
