// The pipeline's statement former: write statements to file units are
// formed on a thread of their own, so that editing and the format walk
// overlap the run's computing; the run hands over the statement with
// copies of its values. The records still reach the unit in statement
// order, and the blocks leave through the block writer. Part of the
// pipeline (file_output.h).
//
// An error that ends a statement there (an element its data item cannot
// take) is held like a failed block write, and raised by the pipeline at
// the next write statement or settle. Nothing queued behind it is formed.
//
// A queued statement keeps its layout's address: a StaticLayout, which
// only a layout of static storage gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>

#include "recordio/format_walk.h"
#include "recordio/handover_ring.h"
#include "recordio/statements.h"
#include "recordio/unit_table.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

namespace write_queue_detail {

// A queued statement is a record of 8-byte words, kept short because it
// travels between processors: the layout, the unit, a word of counts, then
// the values, four bytes each. Neighbouring list entries of one kind are
// joined into runs, which changes nothing for the walk, which takes the
// elements one by one: an interval row is one run of reals.
using QueueWord = std::uint64_t;

constexpr int max_runs = 6;  // runs of one kind in a list
constexpr int max_run_length = 63;
constexpr int max_elements = 24;  // a title of 20 words; an interval row of 10 values
static_assert(max_elements <= max_run_length && static_cast<int>(ElementKind::character) < 4,
              "a run's kind and length fit one byte");
constexpr unsigned header_words = 3;
constexpr unsigned max_record_words = header_words + max_elements / 2;

struct Counts {
  std::uint8_t words;  // of the whole record
  std::uint8_t runs;
  std::uint8_t run[max_runs];  // kind in the top two bits, length below
};
static_assert(sizeof(Counts) == sizeof(QueueWord));

unsigned form_queued_write(QueueWord& first);

struct Former {
  // About 130 words a case of the report; woken once some 8 cases wait.
  HandoverRing<QueueWord, 8192, 1024, max_record_words> ring{form_queued_write};
  // Set by the forming thread, with `error` and `failed_unit` before it;
  // cleared by the run.
  std::atomic<bool> failed{false};
  std::optional<runtime::RunTimeError> error;
  UnitRecord* failed_unit = nullptr;
};

extern NeverDestroyed<Former> the_former;
inline Former& former = the_former.value;

}  // namespace write_queue_detail

// Starts the forming thread; false when it cannot be started.
bool start_statement_former();

// True once a queued statement has ended with an error.
inline bool queued_statement_failed() {
  return write_queue_detail::former.failed.load(std::memory_order_acquire);
}

// Queues the statement for `unit`, a file unit. False when its list does
// not fit a queue record: the caller then forms it itself, once nothing
// queued is still being formed. Inline: it runs at every write statement.
[[gnu::always_inline]] inline bool queue_write(UnitRecord& unit, StaticLayout layout, TransferList list) {
  using namespace write_queue_detail;
  // Room for the longest record; only what is used is handed over, and a
  // list that does not fit leaves nothing behind.
  QueueWord* record = former.ring.free_slots(max_record_words);
  Counts counts{};
  char* out = reinterpret_cast<char*>(&record[header_words]);
  int elements = 0;
  int last_kind = -1;
  // A list has a few entries at most: unrolled.
#pragma GCC unroll 6
  for (const ListEntry& entry : list) {
    const std::int32_t n = entry.count;
    if (n <= 0) continue;
    elements += n;
    if (elements > max_elements) return false;
    const int kind = static_cast<int>(entry.kind);
    if (kind == last_kind) {
      counts.run[counts.runs - 1] = static_cast<std::uint8_t>(counts.run[counts.runs - 1] + n);
    } else {
      if (counts.runs == max_runs) return false;
      counts.run[counts.runs++] = static_cast<std::uint8_t>(kind << 6 | n);
      last_kind = kind;
    }
    if (n == 1) {
      std::memcpy(out, entry.first, 4);
    } else {
      std::memcpy(out, entry.first, 4 * static_cast<std::size_t>(n));
    }
    out += 4 * n;
  }
  const unsigned words = header_words + static_cast<unsigned>(elements + 1) / 2;
  counts.words = static_cast<std::uint8_t>(words);
  const FormatProgram* format_address = &layout.program();
  UnitRecord* unit_address = &unit;
  std::memcpy(&record[0], &format_address, sizeof format_address);
  std::memcpy(&record[1], &unit_address, sizeof unit_address);
  std::memcpy(&record[2], &counts, sizeof counts);
  former.ring.hand_over(words);
  return true;
}

struct HeldStatementError {
  std::optional<runtime::RunTimeError> error;
  UnitRecord* unit = nullptr;
};

// Returns once every queued statement is formed and its blocks handed to
// the block writer, with the error that ended one, if any; the error is
// handed out once.
HeldStatementError wait_for_writes();

// In the child of a fork: no forming thread, nothing queued.
void reset_statement_former_in_child();

}  // namespace floodeval::recordio
