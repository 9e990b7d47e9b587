// The unit table of one run: the console connection in slot 0 and the
// units the run connects on first use in slots 1 to 20, each with its one
// buffer; the reading and writing of records through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "recordio/console_streams.h"
#include "recordio/file_naming.h"
#include "recordio/reserved_files.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

enum class Direction { read, write };

class UnitTable;

// Gathered into larger writes (a regular file) or written one by one.
enum class BlockWrites : std::uint8_t { undecided, gathered, one_by_one };

inline constexpr int file_buffer_size = 1024;
inline constexpr int device_buffer_size = 132;
inline constexpr int unit_slots = 21;

// A deck's bytes as they come from a stream that the caller reads.
class DeckReader {
 public:
  // Reads until `size` bytes are in or the data ends.
  virtual platform::ReadResult read(char* buffer, std::size_t size) = 0;

 protected:
  ~DeckReader() = default;
};

// A unit whose file is bytes in memory: a deck read from them, or a
// report made there. Its name is a label for messages only, never a
// device or a path. A deck may come from a reader instead, block by block
// as it is read.
struct MemoryFile {
  std::string label;
  std::string_view deck;    // a deck's bytes (they outlive the run)
  DeckReader* reader = nullptr;   // in place of `deck`
  std::string* report = nullptr;  // where a report's bytes go
};

struct UnitRecord {
  // The output block may lie in the record itself: a record is made anew
  // in place (UnitTable::fresh_unit), never copied.
  UnitRecord() = default;
  UnitRecord(const UnitRecord&) = delete;
  UnitRecord& operator=(const UnitRecord&) = delete;

  bool in_use = false;
  int number = 0;
  std::string name;
  platform::Handle handle = -1;
  DeviceTarget target = DeviceTarget::none;
  bool device = false;
  bool standard_handle = false;  // console, standard error: never closed
  bool cut_done = false;      // file: cut at the write position, or created new
  bool line_open = false;     // device: an output line is open
  bool blank_null = true;     // blanks in numeric fields count as absent
  UnitTable* table = nullptr;
  const MemoryFile* memory = nullptr;  // a file in memory, in place of the handle
  std::size_t memory_read = 0;         // its deck's bytes handed out so far
  // File output: how its full blocks leave (file_output.cpp), decided at
  // the first.
  BlockWrites block_writes = BlockWrites::undecided;
  std::array<char, file_buffer_size> buffer{};
  // Output: where the unit's current block is formed, its buffer or its
  // place among the blocks gathered (file_output.cpp), and how far a
  // record with its line end may reach from the block's start to be
  // formed in place there: short of the block's end in the buffer (a
  // block that a record fills leaves by the record's other path), past it
  // among the gathered blocks, into the next block's room, and nowhere on
  // a device.
  char* block = buffer.data();
  int block_room = 0;
  // Input: the next byte to hand out and the last valid one (-1: empty).
  // Output: the next free byte.
  int position = 0;
  int end = -1;
  int held_back = 0;          // input: Ctrl-Z/NUL bytes kept after `end`
  bool at_data_end = false;   // input: a read met the end of the data
  char last_delivered = '\n';
  bool end_of_file_seen = false;
  bool control_done = false;  // device: this record's carriage control is out
};

// What a run connects its units to. File names are taken in order, one at
// each connection, as the command line gives them; a unit with a file in
// memory takes none. The console's streams are the run's.
struct UnitSources {
  std::vector<std::string> file_names;
  const MemoryFile* memory_units[unit_slots] = {};  // by unit number
  OutputStream* standard_output = nullptr;
  OutputStream* standard_error = nullptr;
  ConsoleInput* console = nullptr;
  // The files behind the process's standard streams are the run's
  // console: a unit may not reach them.
  bool console_is_the_process = true;
  // The full blocks of a report on a regular file are gathered into
  // larger writes; off, each leaves the moment it is full.
  bool gather_blocks = true;
  // Files the run holds for another use (the exports'): a unit may not
  // reach them. Outlive the table.
  ReservedFiles* reserved = nullptr;
  // A test's faults for the writes, cuts and closes of the units' files;
  // none in a real run. Outlive the table.
  platform::FaultInjection* faults = nullptr;
};

// Blocks gathered before they are written: 64 KiB.
inline constexpr int gathered_blocks = 64;
// How far a record formed in place may reach in a file unit's buffer, and
// past the last of the blocks gathered: a record of the longest a layout
// makes, its line end and its text's rounding to whole stores (checked
// in file_output.h).
inline constexpr int buffer_block_room = file_buffer_size - 1;
inline constexpr int gathered_slack = 528;
inline constexpr int gathered_block_room = file_buffer_size + gathered_slack;

class UnitTable {
 public:
  explicit UnitTable(const UnitSources& sources);
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // Looks the unit up, connecting it on its first use, and makes ready for
  // a statement in `direction`: the statement context and report name are
  // set, a file about to be written is cut, a device's open line is ended
  // before a read. Returns the record that serves the unit.
  // The statement mostly goes to the file unit of the statement before in
  // its direction, ready as it is: that unit is taken here at once. A write
  // to the file unit that the last write began on finds it ready, as
  // nothing but a statement's slower beginning or the close can change
  // that. A read looks first at the unit read last, so the deck's cards
  // between the report's records take no search. While the unit is ready,
  // the context and name are still those its write set, unless a read
  // began since (nothing else that sets them leaves the unit ready).
  UnitRecord& begin_statement(int unit, Direction direction) {
    if (direction == Direction::write) {
      if (unit == write_ready_number_) [[likely]] {
        if (context != runtime::StatementContext::write) [[unlikely]] {
          context = runtime::StatementContext::write;
          report_name = write_ready_->name;
        }
        return *write_ready_;
      }
    } else {
      UnitRecord& last = *last_read_;
      if (last.in_use && last.number == unit && !last.device && !last.cut_done) {
        context = runtime::StatementContext::read;
        report_name = last.name;
        return last;
      }
    }
    UnitRecord& found = begin_any_statement(unit, direction);
    if (direction == Direction::read) last_read_ = &found;
    return found;
  }

  // The record of `unit` when a write statement to it would find it ready
  // and its context set (begin_statement's quickest way), else none. It
  // stays so for the statements after it while nothing but their records
  // and computations comes between: a block's failure ends the run.
  UnitRecord* ready_for_write(int unit) const {
    return unit == write_ready_number_ && context == runtime::StatementContext::write ? write_ready_ : nullptr;
  }

  // The name unit `number` was given in this run, as the connection took
  // it (kept after the unit is closed or its connection failed); empty when
  // no connection was tried.
  std::string_view connected_name(int number) const;

  // The run end's first step: writes what the buffers hold and closes
  // every unit, slots in order, then the console connection. An error
  // raised here leaves the table so that a second call carries on.
  void close_all_units();

  // Ends an open console output line: before the stop message.
  void end_open_console_line();

  // Gathering changes the number of write calls and nothing else anyone
  // can see. Only one unit holds gathered blocks at a time: a write
  // statement to another file unit writes them out first, so blocks still
  // reach the files in the order they were filled. Before anything the run
  // shows or that could be seen (a report, the stop message, a prompt, a
  // connection, a device transfer, a read of a file it has written, the
  // close of a unit), settle() writes them out. A failure met there is the
  // one that writing each block as it filled would have met first: it is
  // raised in place of whatever the run was about to do, in the context of
  // the write.
  void settle() {
    if (gather_holder_ != nullptr) [[unlikely]] write_gathered();
  }
  // Before a write statement to `unit`: another unit's gathered blocks go
  // out first.
  void settle_other_than(const UnitRecord& unit) {
    if (gather_holder_ != nullptr && gather_holder_ != &unit) [[unlikely]] write_gathered();
  }
  // `unit`'s block is full and its position is back at 0: gathers the
  // block, or writes it.
  void block_full(UnitRecord& unit);
  // A record formed in place among the gathered blocks has gone past its
  // block's end: the block is gathered and the record's rest begins the
  // next.
  void record_past_block(UnitRecord& unit);

  // What the run's report shows of the statement in progress.
  runtime::StatementContext context = runtime::StatementContext::read;
  std::string_view report_name;

  OutputStream& standard_output() { return *sources_.standard_output; }
  OutputStream& standard_error() { return *sources_.standard_error; }

  // The record layer's own steps, for the record-level calls below.
  void refill(UnitRecord& unit);
  void skip_rest_of_record(UnitRecord& unit);
  void put_output_characters(UnitRecord& unit, const char* bytes, std::size_t count);
  void end_output_record(UnitRecord& unit);

 private:
  UnitRecord& begin_any_statement(int unit, Direction direction);
  void write_or_fail(UnitRecord& unit, const char* bytes, std::size_t count);
  UnitRecord* search_slots(int number);
  UnitRecord* lookup(int number);
  void obtain_file_name(int number);
  DeviceTarget name_the_unit(int number);
  void check_not_connected_elsewhere(int number, DeviceTarget target);
  UnitRecord& fresh_unit(int number);
  void check_not_behind_standard_streams(const UnitRecord& unit, Direction direction);
  void open_unit(UnitRecord& unit, Direction direction);
  UnitRecord& connect_on_first_use(int number, Direction direction);
  void meet_end_of_data(UnitRecord& unit);
  void refill_file(UnitRecord& unit);
  void refill_device(UnitRecord& unit);
  void emit_control(UnitRecord& unit, char first);
  void put_device_characters(UnitRecord& unit, const char* bytes, std::size_t count);
  void close_unit(UnitRecord& unit, std::string_view shown_name);
  [[gnu::noinline]] void write_gathered();
  void write_gathered_blocks(UnitRecord& unit);
  void pass_gathered_block(UnitRecord& unit);
  bool gathers(UnitRecord& unit);
  [[noreturn]] void fail_block(UnitRecord& unit, platform::WriteFailure failure);
  platform::WriteFailure write_one_block(UnitRecord& unit, const char* bytes);

  UnitSources sources_;
  UnitRecord units_[unit_slots];
  UnitRecord& console_ = units_[0];
  bool console_closed_ = false;
  std::string name_buffer_;
  std::size_t next_file_name_ = 0;
  // The unit found last comes first: statements mostly go to the unit of
  // the statement before.
  UnitRecord* last_found_ = &units_[1];
  // The unit of the last read statement, or another slot: a slot's record
  // is taken only where it is in use under the number asked for.
  UnitRecord* last_read_ = &units_[1];
  // The file unit, in use and cut, whose write began last and whose blocks
  // no other unit's gathered ones stand before, by its number; none
  // (below every unit's number) after any other statement's beginning
  // and from the close on.
  static constexpr int no_unit = -2147483647 - 1;
  int write_ready_number_ = no_unit;
  UnitRecord* write_ready_ = nullptr;
  // The unit whose blocks are gathered and not yet written, if any, and
  // the blocks: allocated at the first block of a report on a regular
  // file, so a run that writes nothing there has none. The holder forms
  // its next block in place after them (its `block`), and a record may
  // reach past the last one into the slack behind it.
  UnitRecord* gather_holder_ = nullptr;
  std::unique_ptr<char[]> gathered_;
  std::size_t gathered_bytes_ = 0;
};

// F6421 for a write refused as access denied, F6422 for every other
// failure (no space, a short write).
[[noreturn]] void raise_write_failure(platform::WriteFailure failure);

inline void refill(UnitRecord& unit) { unit.table->refill(unit); }

inline int peek_input_character(UnitRecord& unit) {
  if (unit.position > unit.end) refill(unit);
  return static_cast<unsigned char>(unit.buffer[static_cast<std::size_t>(unit.position)]);
}
inline void advance_input(UnitRecord& unit) { ++unit.position; }

// Consumes the rest of the current record, its line feed included.
inline void skip_rest_of_record(UnitRecord& unit) { unit.table->skip_rest_of_record(unit); }

inline void put_output_characters(UnitRecord& unit, const char* bytes, std::size_t count) {
  unit.table->put_output_characters(unit, bytes, count);
}
inline void end_output_record(UnitRecord& unit) { unit.table->end_output_record(unit); }

// A whole record: its characters, then its end. A record of a file that
// leaves room in the block, or any record among the gathered blocks, goes
// in with its line end in one copy; every other record takes the two
// steps, so a block is still written the moment it is full.
inline void put_output_record(UnitRecord& unit, const char* bytes, std::size_t count) {
  if (static_cast<std::size_t>(unit.position) + count + 2 <= static_cast<std::size_t>(unit.block_room)) {
    char* at = unit.block + unit.position;
    std::memcpy(at, bytes, count);
    at[count] = '\r';
    at[count + 1] = '\n';
    unit.position += static_cast<int>(count + 2);
    if (unit.position >= file_buffer_size) [[unlikely]] unit.table->record_past_block(unit);
    return;
  }
  put_output_characters(unit, bytes, count);
  end_output_record(unit);
}

// Hands the records of a write statement to `unit`.
struct RecordsToUnit {
  UnitRecord& unit;
  // Where the record formed in place begins in the block.
  int start = 0;

  void operator()(const char* text, int length) const {
    put_output_record(unit, text, static_cast<std::size_t>(length));
  }
  // Room in the block for a record of up to `length` characters to be
  // formed in place, where put_output_record would copy it in whole: then
  // `text` is set to it, and the record, formed there, is ended by
  // end_in_place.
  void place(int length, char*& text) {
    start = unit.position;
    if (start + length + 2 <= unit.block_room) text = unit.block + start;
  }
  void end_in_place(char* text, int length) {
    text[length] = '\r';
    text[length + 1] = '\n';
    unit.position = start + length + 2;
    if (unit.position >= file_buffer_size) [[unlikely]] unit.table->record_past_block(unit);
  }
};

}  // namespace floodeval::recordio
