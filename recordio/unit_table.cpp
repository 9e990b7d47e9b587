// Connection on first use, block and line transfer, carriage control and
// the closing of units at the run end.
#include "recordio/unit_table.h"

#include <cstring>
#include <string_view>

#include "platform/console.h"
#include "recordio/file_output.h"
#include "recordio/reserved_files.h"
#include "runtime/runtime_error.h"
#include "runtime/termination.h"

namespace floodeval::recordio {
namespace {

using runtime::RunTimeError;
using runtime::StatementContext;

UnitRecord units[unit_slots];
UnitRecord& console = units[0];
bool console_closed = false;
std::string name_buffer;

[[noreturn]] void raise(RunTimeError error) { runtime::raise_run_time_error(error); }

RunTimeError open_error(platform::OpenFailure failure) {
  switch (failure) {
    case platform::OpenFailure::not_found: return RunTimeError::file_not_found;
    case platform::OpenFailure::no_handle_left: return RunTimeError::too_many_open_files;
    case platform::OpenFailure::already_exists: return RunTimeError::file_already_exists;
    case platform::OpenFailure::malformed: return RunTimeError::share_not_installed;
    default: return RunTimeError::access_not_allowed;
  }
}

// A write, cut or close that failed, in the context and under the name
// set for it.
void fail_on(platform::WriteFailure failure) {
  if (failure != platform::WriteFailure::none) raise_write_failure(failure);
}

platform::Handle output_handle(const UnitRecord& unit) {
  if (unit.target == DeviceTarget::console) return platform::standard_output;
  return unit.handle;
}

// Writes at once; every block queued before goes out first.
// A device whose write failed has no open line left: the run end does not
// write to it again to end one (a reader that has gone would be reported
// twice).
void write_or_fail(UnitRecord& unit, const char* bytes, std::size_t count) {
  settle_output();
  if (count == 0) return;
  const platform::WriteFailure failure = platform::write_block(output_handle(unit), bytes, count);
  if (failure != platform::WriteFailure::none) unit.line_open = false;
  fail_on(failure);
}

void end_open_console_line() {
  if (console.line_open) write_or_fail(console, "\r\n", 2);
}

// The unit found last comes first: statements mostly go to the unit of
// the statement before.
UnitRecord* last_found = &units[1];

[[gnu::noinline]] UnitRecord* search_slots(int number) {
  for (int slot = 1; slot < unit_slots; ++slot) {
    if (units[slot].in_use && units[slot].number == number) return last_found = &units[slot];
  }
  return nullptr;
}

inline UnitRecord* lookup(int number) {
  if (last_found->in_use && last_found->number == number) return last_found;
  return search_slots(number);
}

// The name of unit `number`, taken from the arguments or the console and
// classified; the error report shows it from here on.
DeviceTarget name_the_unit(int number) {
  runtime::set_statement_context(StatementContext::open);
  obtain_file_name(number, name_buffer);
  const DeviceTarget target = classify_name(name_buffer);
  runtime::set_report_name(name_buffer);
  return target;
}

// A name may not reach the file of another unit; the console and the
// null device are shared by any number of units.
void check_not_connected_elsewhere(int number, DeviceTarget target) {
  if (target == DeviceTarget::console || target == DeviceTarget::null_device) return;
  for (int slot = 1; slot < unit_slots; ++slot) {
    const UnitRecord& other = units[slot];
    if (!other.in_use || other.number == number || other.target == DeviceTarget::console) continue;
    if (designates_same_file(name_buffer, other.name)) raise(RunTimeError::already_connected);
  }
}

UnitRecord& first_free_slot() {
  for (int slot = 1; slot < unit_slots; ++slot) {
    if (!units[slot].in_use) return units[slot];
  }
  raise(RunTimeError::too_many_open_files);
}

platform::Handle opened_or_fail(const platform::OpenResult& opened) {
  if (opened.failure != platform::OpenFailure::none) raise(open_error(opened.failure));
  return opened.handle;
}

// A file that this run writes may not be the one behind standard output
// or standard error, where the stop message and the reports go, nor the
// one behind standard input, which the console reads; a file that it
// reads may not be one that those messages are written into.
void check_not_behind_standard_streams(const UnitRecord& unit, Direction direction) {
  if (platform::behind_standard_stream(unit.name, direction == Direction::write)) {
    raise(RunTimeError::already_connected);
  }
}

// A file another run is reading or writing is refused, as a file locked
// by another program is; that run's file is left untouched.
void lock_or_fail(UnitRecord& unit, platform::FirstUse use) {
  if (platform::lock_for(unit.handle, use)) return;
  (void)platform::close_handle(unit.handle);
  unit.handle = -1;
  raise(RunTimeError::access_not_allowed);
}

// Opens the unit's file or device. A file to be written that does not
// exist is created, and a new file has nothing to cut; every other file,
// and every device reached by name, must exist already. Pipes and devices
// are opened in the direction of the unit's first use; a file is locked
// before anything can cut it.
void open_unit(UnitRecord& unit, Direction direction) {
  const platform::FirstUse use = direction == Direction::read ? platform::FirstUse::read
                                                              : platform::FirstUse::write;
  switch (unit.target) {
    case DeviceTarget::console:
      unit.handle = platform::standard_input;
      unit.standard_handle = true;
      return;
    case DeviceTarget::standard_error:
      unit.handle = platform::standard_error;
      unit.standard_handle = true;
      return;
    case DeviceTarget::none:
      check_not_behind_standard_streams(unit, direction);
      if (platform::exists(unit.name)) {
        unit.handle = opened_or_fail(platform::open_existing(unit.name, use));
      } else if (direction == Direction::read) {
        raise(RunTimeError::file_not_found);
      } else {
        unit.handle = opened_or_fail(platform::create_file(unit.name));
        unit.cut_done = true;
      }
      lock_or_fail(unit, use);
      return;
    default:
      unit.handle = opened_or_fail(platform::open_existing(device_path(unit.target, unit.name), use));
      return;
  }
}

UnitRecord& connect_on_first_use(int number, Direction direction) {
  // A connection shows itself (a prompt, a new file): what failed before
  // it comes first.
  settle_output();
  const DeviceTarget target = name_the_unit(number);
  check_not_connected_elsewhere(number, target);
  // Nor the file of an export, which the run holds for it.
  if (!may_connect(name_buffer, target == DeviceTarget::none)) raise(RunTimeError::already_connected);
  UnitRecord& unit = first_free_slot();
  unit = UnitRecord{};
  unit.number = number;
  unit.name = name_buffer;
  unit.target = target;
  unit.device = target != DeviceTarget::none;
  if (!unit.device) unit.output = &synchronous_output();
  open_unit(unit, direction);
  unit.in_use = true;
  return unit;
}

// The end of the data for `unit`: a last line without its line feed gets
// one first; after that the end of the file is the error.
void meet_end_of_data(UnitRecord& unit) {
  if (unit.last_delivered != '\n') {
    unit.buffer[0] = '\n';
    unit.position = 0;
    unit.end = 0;
    unit.held_back = 0;
    unit.at_data_end = true;
    return;
  }
  unit.end_of_file_seen = true;
  unit.position = 0;
  unit.end = -1;
  raise(RunTimeError::end_of_file);
}

void refill_file(UnitRecord& unit) {
  char* buffer = unit.buffer.data();
  // Bytes held back last time come first, as if read again from the file.
  int have = unit.held_back;
  if (have > 0) std::memmove(buffer, buffer + unit.end + 1, static_cast<std::size_t>(have));
  unit.held_back = 0;
  if (!unit.at_data_end) {
    platform::ReadResult r =
        platform::read_block(unit.handle, buffer + have, static_cast<std::size_t>(file_buffer_size - have));
    if (r.refused) raise(RunTimeError::not_open_for_reading);
    have += static_cast<int>(r.count);
    unit.at_data_end = r.end_of_file;
  }
  int kept = have;
  while (kept > 0 && (buffer[kept - 1] == 26 || buffer[kept - 1] == 0)) --kept;
  if (kept == 0) {
    meet_end_of_data(unit);
    return;
  }
  unit.position = 0;
  unit.end = kept - 1;
  if (unit.at_data_end) {
    // Ctrl-Z and NUL bytes at the very end of the file are never read, and
    // only there does a last line without a line end get one. A block that
    // came up short merely because such bytes were held back is not the
    // end of a line.
    if (buffer[kept - 1] != '\n') {
      buffer[kept] = '\n';
      unit.end = kept;
    }
  } else {
    unit.held_back = have - kept;
  }
}

void refill_device(UnitRecord& unit) {
  settle_output();
  char* buffer = unit.buffer.data();
  const bool is_console = unit.target == DeviceTarget::console;
  platform::ReadResult r =
      is_console ? platform::read_console_piece(buffer, device_buffer_size)
                 : platform::read_some(unit.handle, buffer, device_buffer_size);
  if (r.refused) raise(RunTimeError::not_open_for_reading);
  int count = static_cast<int>(r.count);
  // A line ending in Ctrl-Z, carriage return and line feed is the end.
  if (count == 0 || (count >= 3 && buffer[count - 3] == 26)) {
    meet_end_of_data(unit);
    return;
  }
  if (is_console && count == device_buffer_size && buffer[count - 1] != '\n' &&
      platform::standard_input_is_interactive()) {
    raise(RunTimeError::terminal_buffer_overflow);
  }
  unit.position = 0;
  unit.end = count - 1;
  if (count < device_buffer_size && buffer[count - 1] != '\n') {
    buffer[count] = '\n';
    unit.end = count;
  }
}

// Carriage control for the record whose first character is `first`.
void emit_control(UnitRecord& unit, char first) {
  const bool open = unit.line_open;
  std::string_view control;
  switch (first) {
    case '0': control = open ? "\r\n\r\n" : "\r\n"; break;
    case '1': control = "\r\n\f\b \r"; break;
    case '+': control = "\r"; break;
    default: control = open ? "\r\n" : ""; break;
  }
  unit.line_open = true;
  unit.control_done = true;
  write_or_fail(unit, control.data(), control.size());
}

void put_device_characters(UnitRecord& unit, const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (!unit.control_done) {
    emit_control(unit, bytes[0]);
    ++bytes;
    --count;
  }
  while (count > 0) {
    std::size_t room = static_cast<std::size_t>(device_buffer_size - unit.position);
    std::size_t take = count < room ? count : room;
    std::memcpy(unit.buffer.data() + unit.position, bytes, take);
    unit.position += static_cast<int>(take);
    bytes += take;
    count -= take;
    if (unit.position == device_buffer_size) {
      unit.position = 0;
      write_or_fail(unit, unit.buffer.data(), device_buffer_size);
    }
  }
}

void close_unit(UnitRecord& unit, std::string_view shown_name) {
  runtime::set_report_name(shown_name);
  // Cleared first: a failing write, whose report closes the units again,
  // is never repeated.
  const bool line_open = unit.line_open;
  const bool cut_done = unit.cut_done;
  unit.line_open = false;
  unit.cut_done = false;
  if (unit.device) {
    if (line_open) write_or_fail(unit, "\r\n", 2);
  } else if (cut_done) {
    const int pending = unit.position;
    unit.position = 0;
    write_or_fail(unit, unit.buffer.data(), static_cast<std::size_t>(pending));
  }
  if (unit.standard_handle || unit.handle < 0) return;
  const platform::Handle handle = unit.handle;
  unit.handle = -1;
  fail_on(platform::close_handle(handle));
}

}  // namespace

void raise_write_failure(platform::WriteFailure failure) {
  raise(failure == platform::WriteFailure::access_denied ? RunTimeError::read_only_or_locked
                                                         : RunTimeError::no_space_left);
}

void set_up_units() {
  for (UnitRecord& unit : units) unit = UnitRecord{};
  console_closed = false;
  rewind_arguments();
  console.in_use = true;
  console.name = "CON";
  console.target = DeviceTarget::console;
  console.device = true;
  console.standard_handle = true;
  console.handle = platform::standard_input;
  runtime::register_exit_handler(close_all_units);
  runtime::set_console_line_ender(end_open_console_line);
  runtime::set_output_settler(settle_output);
}

namespace {

// Inlined into both statements' starts: it runs at every statement.
[[gnu::always_inline]] inline UnitRecord& begin(int number, Direction direction) {
  UnitRecord* found = lookup(number);
  if (found == nullptr) found = &connect_on_first_use(number, direction);
  runtime::set_statement_context(direction == Direction::read ? StatementContext::read
                                                              : StatementContext::write);
  UnitRecord& unit = found->target == DeviceTarget::console ? console : *found;
  runtime::set_report_name(unit.name);
  if (direction == Direction::write) {
    if (unit.device) {
      // A device's one buffer serves reads and writes in turn: what a read
      // left there is never sent out as output, nor read again after it.
      unit.position = 0;
      unit.end = -1;
    } else if (!unit.cut_done) {
      // The report loses its old contents at its first record, not when it
      // is opened: a run that writes nothing leaves it as it was.
      // A cut that fails is a failed write of the unit: nothing of the new
      // report may stand before the old one's tail.
      unit.cut_done = true;
      fail_on(platform::cut_if_regular(unit.handle, unit.position));
    }
  } else if (unit.device && unit.line_open) {
    write_or_fail(unit, "\r\n", 2);
    unit.line_open = false;
  } else if (!unit.device && unit.cut_done) {
    // A file read after it was written: its records must be all in.
    settle_output();
  }
  return unit;
}

}  // namespace

UnitRecord& begin_statement(int number, Direction direction) { return begin(number, direction); }

void write_statement(int unit_number, StaticLayout layout, TransferList list) {
  UnitRecord& unit = begin(unit_number, Direction::write);
  if (unit.device) {
    // A device's records leave line by line, each transfer settled.
    form_statement_here(unit, layout, list);
    return;
  }
  unit.output->write(unit, layout, list);
}

void refill(UnitRecord& unit) {
  if (unit.end >= 0) unit.last_delivered = unit.buffer[static_cast<std::size_t>(unit.end)];
  if (unit.device) {
    refill_device(unit);
  } else {
    refill_file(unit);
  }
}

void skip_rest_of_record(UnitRecord& unit) {
  if (unit.target == DeviceTarget::console && platform::standard_input_is_interactive()) {
    // The rest of the typed line is dropped; a statement that took nothing
    // still consumes one line.
    if (unit.position > unit.end) refill(unit);
    unit.position = unit.end + 1;
    return;
  }
  for (;;) {
    int c = peek_input_character(unit);
    advance_input(unit);
    if (c == '\n') return;
  }
}

void put_output_characters(UnitRecord& unit, const char* bytes, std::size_t count) {
  if (unit.device) {
    put_device_characters(unit, bytes, count);
    return;
  }
  while (count > 0) {
    std::size_t room = static_cast<std::size_t>(file_buffer_size - unit.position);
    std::size_t take = count < room ? count : room;
    std::memcpy(unit.buffer.data() + unit.position, bytes, take);
    unit.position += static_cast<int>(take);
    bytes += take;
    count -= take;
    if (unit.position == file_buffer_size) {
      unit.position = 0;
      unit.output->block_full(unit);
    }
  }
}

void end_output_record(UnitRecord& unit) {
  if (unit.device) {
    // An empty record counts as a record of one blank.
    if (!unit.control_done) emit_control(unit, ' ');
    int pending = unit.position;
    unit.position = 0;
    unit.control_done = false;
    write_or_fail(unit, unit.buffer.data(), static_cast<std::size_t>(pending));
    return;
  }
  put_output_characters(unit, "\r\n", 2);
}

std::string_view connected_name(int number) {
  for (int slot = 1; slot < unit_slots; ++slot) {
    if (units[slot].number == number) return units[slot].name;
  }
  return {};
}

void close_all_units() {
  settle_output();
  runtime::set_statement_context(StatementContext::close);
  for (int slot = 1; slot < unit_slots; ++slot) {
    UnitRecord& unit = units[slot];
    if (!unit.in_use) continue;
    // The slot is freed before anything is written, so that a failing
    // write, whose report runs this handler again, is never repeated.
    unit.in_use = false;
    if (unit.target == DeviceTarget::console) continue;  // the console connection closes last
    close_unit(unit, unit.name);
  }
  if (!console_closed) {
    console_closed = true;
    close_unit(console, console.name);
  }
}

}  // namespace floodeval::recordio
