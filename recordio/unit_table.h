// The unit table: the console connection in slot 0 and the units a run
// connects on first use in slots 1 to 20, each with its one buffer; the
// reading and writing of records through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "recordio/file_naming.h"

namespace floodeval::recordio {

enum class Direction { read, write };

class FileOutput;

inline constexpr int file_buffer_size = 1024;
inline constexpr int device_buffer_size = 132;
inline constexpr int unit_slots = 21;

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

// Start-up of the record layer: the console connection, and `close all
// units` as an exit handler of the run end.
void set_up_units();

// Looks the unit up, connecting it on its first use, and makes ready for
// a statement in `direction`: the statement context and report name are
// set, a file about to be written is cut, a device's open line is ended
// before a read. Returns the record that serves the unit.
UnitRecord& begin_statement(int unit, Direction direction);

// F6421 for a write refused as access denied, F6422 for every other
// failure (no space, a short write).
[[noreturn]] void raise_write_failure(platform::WriteFailure failure);

// Takes the next block or line into an input buffer that is used up; the
// end of the data is error F6501.
void refill(UnitRecord& unit);

inline int peek_input_character(UnitRecord& unit) {
  if (unit.position > unit.end) refill(unit);
  return static_cast<unsigned char>(unit.buffer[static_cast<std::size_t>(unit.position)]);
}
inline void advance_input(UnitRecord& unit) { ++unit.position; }

// Consumes the rest of the current record, its line feed included.
void skip_rest_of_record(UnitRecord& unit);

void put_output_characters(UnitRecord& unit, const char* bytes, std::size_t count);
void end_output_record(UnitRecord& unit);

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
  // Room in the block for a record of up to `length` characters to be
  // formed in place, where put_output_record would copy it in whole;
  // nullptr elsewhere. The record is then ended by end_in_place.
  char* place(int length) const {
    const std::size_t end = static_cast<std::size_t>(unit.position) + static_cast<std::size_t>(length) + 2;
    if (unit.device || end >= file_buffer_size) return nullptr;
    return unit.buffer.data() + unit.position;
  }
  void end_in_place(int length) const {
    char* at = unit.buffer.data() + unit.position + length;
    at[0] = '\r';
    at[1] = '\n';
    unit.position += length + 2;
  }
};

// The name unit `number` was given in this run, as the connection took it
// (kept after the unit is closed or its connection failed); empty when no
// connection was tried.
std::string_view connected_name(int number);

// The run end's handler: writes what the buffers hold and closes every
// unit, slots in order, then the console connection.
void close_all_units();

}  // namespace floodeval::recordio
