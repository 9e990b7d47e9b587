/*
 * Forms queued write statements through the ring's callback and hands the error of a failed one
 * back to the run. Each record that queue_write packed is decoded and walked against its format.
 * The first error raises a flag, and later records then pass unformed until wait_for_writes has
 * drained the ring and taken the error.
 */
#include "recordio/write_queue.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "recordio/handover_ring.h"

namespace floodeval::recordio {
namespace write_queue_detail {

NeverDestroyed<Former> the_former;

unsigned form_queued_write(QueueWord& first) {
  const QueueWord* record = &first;
  const FormatProgram* format;
  UnitRecord* unit;
  Counts counts;
  std::memcpy(&format, &record[0], sizeof format);
  std::memcpy(&unit, &record[1], sizeof unit);
  std::memcpy(&counts, &record[2], sizeof counts);
  // A skipped record still returns its length in words, as a formed one does.
  if (former.failed.load(std::memory_order_relaxed)) return counts.words;

  ListEntry list[max_runs];
  const char* element = reinterpret_cast<const char*>(&record[header_words]);
#pragma GCC unroll 2
  for (int k = 0; k < counts.runs; ++k) {
    // A run byte of 74 is kind 1, length 10, so element moves on 40 bytes.
    const std::int32_t length = counts.run[k] & max_run_length;
    list[k] = {static_cast<ElementKind>(counts.run[k] >> 6), length, const_cast<char*>(element)};
    element += 4 * length;
  }
  const std::optional<runtime::RunTimeError> error = form_output_records(
      *format, std::span<const ListEntry>(list, counts.runs), RecordsToUnit{*unit});
  if (error) {
    former.error = error;
    former.failed_unit = unit;
    // Stored last, so an acquiring reader that sees the flag also sees the error and unit.
    former.failed.store(true, std::memory_order_release);
  }
  return counts.words;
}

}  // namespace write_queue_detail

using write_queue_detail::former;

bool start_statement_former() { return former.ring.start(); }

void reset_statement_former_in_child() {
  former.ring.reset_in_child();
  former.failed.store(false);
}

HeldStatementError wait_for_writes() {
  former.ring.drain();
  if (!former.failed.load(std::memory_order_acquire)) return {};
  former.failed.store(false, std::memory_order_relaxed);
  HeldStatementError held{former.error, former.failed_unit};
  former.error.reset();
  return held;
}

}  // namespace floodeval::recordio
