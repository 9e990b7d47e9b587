// The unit table of one run: the console connection in slot 0 and the
// units the run connects on first use in slots 1 to 20, each with its one
// buffer; the reading and writing of records through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "recordio/console_streams.h"
#include "recordio/file_naming.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

enum class Direction { read, write };

class FileOutput;
class UnitTable;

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
  // File output: the path its write statements take (file_output.h), the
  // blocks written on the synchronous path, and whether the pipeline has
  // been weighed for it.
  FileOutput* output = nullptr;
  int blocks_out = 0;
  bool pipeline_considered = false;
  // Subtle: the buffer and its cursors may be worked by another thread than
  // the statements that look the unit up (the pipeline's former), so each
  // sits on lines of memory of its own, apart from the fields above.
  alignas(64) std::array<char, file_buffer_size> buffer{};
  // Input: the next byte to hand out and the last valid one (-1: empty).
  // Output: the next free byte.
  alignas(64) int position = 0;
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
};

class UnitTable {
 public:
  explicit UnitTable(const UnitSources& sources);
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // Looks the unit up, connecting it on its first use, and makes ready for
  // a statement in `direction`: the statement context and report name are
  // set, a file about to be written is cut, a device's open line is ended
  // before a read. Returns the record that serves the unit.
  UnitRecord& begin_statement(int unit, Direction direction);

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

  // Writes out whatever output is held back; raises the failure met there.
  void settle();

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
  platform::Handle output_handle(const UnitRecord& unit) const;
  void write_or_fail(UnitRecord& unit, const char* bytes, std::size_t count);
  UnitRecord* search_slots(int number);
  UnitRecord* lookup(int number);
  void obtain_file_name(int number);
  DeviceTarget name_the_unit(int number);
  void check_not_connected_elsewhere(int number, DeviceTarget target);
  UnitRecord& first_free_slot();
  void check_not_behind_standard_streams(const UnitRecord& unit, Direction direction);
  void open_unit(UnitRecord& unit, Direction direction);
  UnitRecord& connect_on_first_use(int number, Direction direction);
  void meet_end_of_data(UnitRecord& unit);
  void refill_file(UnitRecord& unit);
  void refill_device(UnitRecord& unit);
  void emit_control(UnitRecord& unit, char first);
  void put_device_characters(UnitRecord& unit, const char* bytes, std::size_t count);
  void close_unit(UnitRecord& unit, std::string_view shown_name);

  UnitSources sources_;
  UnitRecord units_[unit_slots];
  UnitRecord& console_ = units_[0];
  bool console_closed_ = false;
  std::string name_buffer_;
  std::size_t next_file_name_ = 0;
  // The unit found last comes first: statements mostly go to the unit of
  // the statement before.
  UnitRecord* last_found_ = &units_[1];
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
// leaves room in the block goes in with its line end in one copy; every
// other record takes the two steps, so a block is still written the
// moment it is full.
inline void put_output_record(UnitRecord& unit, const char* bytes, std::size_t count) {
  if (!unit.device && static_cast<std::size_t>(unit.position) + count + 2 < file_buffer_size) {
    char* at = unit.buffer.data() + unit.position;
    std::memcpy(at, bytes, count);
    at[count] = '\r';
    at[count + 1] = '\n';
    unit.position += static_cast<int>(count + 2);
    return;
  }
  put_output_characters(unit, bytes, count);
  end_output_record(unit);
}

// Hands the records of a write statement to `unit`.
struct RecordsToUnit {
  UnitRecord& unit;
  void operator()(const char* text, int length) const {
    put_output_record(unit, text, static_cast<std::size_t>(length));
  }
};

}  // namespace floodeval::recordio
