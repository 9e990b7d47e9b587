// Connection on first use, block and line transfer, carriage control and
// the closing of units at the run end.
#include "recordio/unit_table.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "platform/console.h"
#include "recordio/file_output.h"
#include "runtime/runtime_error.h"
#include "runtime/termination.h"

namespace floodeval::recordio {
namespace {

using runtime::RunTimeError;
using runtime::StatementContext;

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

}  // namespace

UnitTable::UnitTable(const UnitSources& sources) : sources_(sources) {
  console_.in_use = true;
  console_.name = "CON";
  console_.target = DeviceTarget::console;
  console_.device = true;
  console_.standard_handle = true;
  console_.handle = platform::standard_input;
  for (UnitRecord& unit : units_) unit.table = this;
}

// Writes at once; every block gathered before goes out first.
// A device whose write failed has no open line left: the run end does not
// write to it again to end one (a reader that has gone would be reported
// twice). The console and standard error are the run's own streams.
void UnitTable::write_or_fail(UnitRecord& unit, const char* bytes, std::size_t count) {
  settle();
  if (count == 0) return;
  if (unit.memory != nullptr) {
    if (unit.memory->report != nullptr) unit.memory->report->append(bytes, count);
    return;
  }
  platform::WriteFailure failure;
  if (unit.target == DeviceTarget::console) {
    failure = sources_.standard_output->write(bytes, count);
  } else if (unit.target == DeviceTarget::standard_error) {
    failure = sources_.standard_error->write(bytes, count);
  } else {
    failure = platform::write_block(unit.handle, bytes, count, sources_.faults);
  }
  if (failure != platform::WriteFailure::none) unit.line_open = false;
  fail_on(failure);
}

void UnitTable::end_open_console_line() {
  if (console_.line_open) write_or_fail(console_, "\r\n", 2);
}

[[gnu::noinline]] UnitRecord* UnitTable::search_slots(int number) {
  for (int slot = 1; slot < unit_slots; ++slot) {
    if (units_[slot].in_use && units_[slot].number == number) return last_found_ = &units_[slot];
  }
  return nullptr;
}

inline UnitRecord* UnitTable::lookup(int number) {
  if (last_found_->in_use && last_found_->number == number) return last_found_;
  return search_slots(number);
}

// Takes the next file name of the run, or asks on the console while the
// name is empty; blanks around the name are removed. The error report
// shows the text while the unit is being connected.
void UnitTable::obtain_file_name(int number) {
  std::string& name = name_buffer_;
  name.clear();
  // Names are taken whole: cutting a long path to a fixed length would
  // open, create or cut some other file than the one named.
  if (next_file_name_ < sources_.file_names.size()) name = sources_.file_names[next_file_name_++];
  trim_blanks(name);
  report_name = name;
  while (name.empty()) {
    std::string prompt = "File name missing or blank - please enter file name\r\nUNIT ";
    prompt += std::to_string(number);
    prompt += "? ";
    sources_.standard_output->write_text(prompt);
    platform::ConsoleLine answer = sources_.console->read_line();
    if (!answer.ended) runtime::raise_run_time_error(runtime::RunTimeError::end_of_file);
    name = answer.text;
    trim_blanks(name);
    report_name = name;
  }
}

// The name of unit `number`, taken from the arguments or the console and
// classified; the error report shows it from here on.
DeviceTarget UnitTable::name_the_unit(int number) {
  context = StatementContext::open;
  obtain_file_name(number);
  const DeviceTarget target = classify_name(name_buffer_);
  report_name = name_buffer_;
  return target;
}

// A name may not reach the file of another unit; the console and the
// null device are shared by any number of units.
void UnitTable::check_not_connected_elsewhere(int number, DeviceTarget target) {
  if (target == DeviceTarget::console || target == DeviceTarget::null_device) return;
  for (int slot = 1; slot < unit_slots; ++slot) {
    const UnitRecord& other = units_[slot];
    if (!other.in_use || other.number == number || other.target == DeviceTarget::console) continue;
    if (other.memory != nullptr) continue;
    if (designates_same_file(name_buffer_, other.name)) raise(RunTimeError::already_connected);
  }
}

// The first free slot, made a new unit `number` under the name in the
// name buffer.
UnitRecord& UnitTable::fresh_unit(int number) {
  for (int slot = 1; slot < unit_slots; ++slot) {
    UnitRecord& unit = units_[slot];
    if (unit.in_use) continue;
    std::destroy_at(&unit);
    std::construct_at(&unit);
    unit.table = this;
    unit.number = number;
    unit.name = name_buffer_;
    return unit;
  }
  raise(RunTimeError::too_many_open_files);
}

namespace {

platform::Handle opened_or_fail(const platform::OpenResult& opened) {
  if (opened.failure != platform::OpenFailure::none) raise(open_error(opened.failure));
  return opened.handle;
}

}  // namespace

// A file that this run writes may not be the one behind standard output
// or standard error, where the stop message and the reports go, nor the
// one behind standard input, which the console reads; a file that it
// reads may not be one that those messages are written into.
void UnitTable::check_not_behind_standard_streams(const UnitRecord& unit, Direction direction) {
  if (!sources_.console_is_the_process) return;
  if (platform::behind_standard_stream(unit.name, direction == Direction::write)) {
    raise(RunTimeError::already_connected);
  }
}

namespace {

// A file another run is reading or writing is refused, as a file locked
// by another program is; that run's file is left untouched.
void lock_or_fail(UnitRecord& unit, platform::FirstUse use) {
  if (platform::lock_for(unit.handle, use)) return;
  (void)platform::close_handle(unit.handle);
  unit.handle = -1;
  raise(RunTimeError::access_not_allowed);
}

}  // namespace

// Opens the unit's file or device. A file to be written that does not
// exist is created, and a new file has nothing to cut; every other file,
// and every device reached by name, must exist already. Pipes and devices
// are opened in the direction of the unit's first use; a file is locked
// before anything can cut it.

void UnitTable::open_unit(UnitRecord& unit, Direction direction) {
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

UnitRecord& UnitTable::connect_on_first_use(int number, Direction direction) {
  // A connection shows itself (a prompt, a new file): what failed before
  // it comes first.
  settle();
  const MemoryFile* memory =
      number >= 0 && number < unit_slots ? sources_.memory_units[number] : nullptr;
  if (memory != nullptr) {
    // A label, not a name: nothing to ask for, classify or open.
    context = StatementContext::open;
    name_buffer_ = memory->label;
    report_name = name_buffer_;
    UnitRecord& unit = fresh_unit(number);
    unit.memory = memory;
    unit.block_room = buffer_block_room;
    unit.cut_done = direction == Direction::write;
    unit.in_use = true;
    return unit;
  }
  const DeviceTarget target = name_the_unit(number);
  check_not_connected_elsewhere(number, target);
  // Nor the file of an export, which the run holds for it.
  if (sources_.reserved != nullptr && !sources_.reserved->may_connect(name_buffer_, target == DeviceTarget::none)) {
    raise(RunTimeError::already_connected);
  }
  UnitRecord& unit = fresh_unit(number);
  unit.target = target;
  unit.device = target != DeviceTarget::none;
  if (!unit.device) unit.block_room = buffer_block_room;
  open_unit(unit, direction);
  unit.in_use = true;
  return unit;
}

// The end of the data for `unit`: a last line without its line feed gets
// one first; after that the end of the file is the error.
void UnitTable::meet_end_of_data(UnitRecord& unit) {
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

void UnitTable::refill_file(UnitRecord& unit) {
  char* buffer = unit.buffer.data();
  // Bytes held back last time come first, as if read again from the file.
  int have = unit.held_back;
  if (have > 0) std::memmove(buffer, buffer + unit.end + 1, static_cast<std::size_t>(have));
  unit.held_back = 0;
  if (!unit.at_data_end) {
    const std::size_t room = static_cast<std::size_t>(file_buffer_size - have);
    if (unit.memory != nullptr && unit.memory->reader == nullptr) {
      // A deck in memory gives its bytes block by block, as its file would.
      const std::string_view rest = unit.memory->deck.substr(unit.memory_read);
      const std::size_t take = rest.size() < room ? rest.size() : room;
      std::memcpy(buffer + have, rest.data(), take);
      unit.memory_read += take;
      have += static_cast<int>(take);
      unit.at_data_end = unit.memory_read == unit.memory->deck.size();
    } else {
      const platform::ReadResult r = unit.memory != nullptr ? unit.memory->reader->read(buffer + have, room)
                                                            : platform::read_block(unit.handle, buffer + have, room);
      if (r.refused) raise(RunTimeError::not_open_for_reading);
      have += static_cast<int>(r.count);
      unit.at_data_end = r.end_of_file;
    }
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

void UnitTable::refill_device(UnitRecord& unit) {
  settle();
  char* buffer = unit.buffer.data();
  const bool is_console = unit.target == DeviceTarget::console;
  platform::ReadResult r =
      is_console ? sources_.console->read_piece(buffer, device_buffer_size)
                 : platform::read_some(unit.handle, buffer, device_buffer_size);
  if (r.refused) raise(RunTimeError::not_open_for_reading);
  int count = static_cast<int>(r.count);
  // A line ending in Ctrl-Z, carriage return and line feed is the end.
  if (count == 0 || (count >= 3 && buffer[count - 3] == 26)) {
    meet_end_of_data(unit);
    return;
  }
  if (is_console && count == device_buffer_size && buffer[count - 1] != '\n' &&
      sources_.console->interactive()) {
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
void UnitTable::emit_control(UnitRecord& unit, char first) {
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

void UnitTable::put_device_characters(UnitRecord& unit, const char* bytes, std::size_t count) {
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

void UnitTable::close_unit(UnitRecord& unit, std::string_view shown_name) {
  report_name = shown_name;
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
  fail_on(platform::close_handle(handle, sources_.faults));
}

void raise_write_failure(platform::WriteFailure failure) {
  raise(failure == platform::WriteFailure::access_denied ? RunTimeError::read_only_or_locked
                                                         : RunTimeError::no_space_left);
}

UnitRecord& UnitTable::begin_any_statement(int number, Direction direction) {
  write_ready_number_ = no_unit;
  UnitRecord* found = lookup(number);
  if (found == nullptr) found = &connect_on_first_use(number, direction);
  context = direction == Direction::read ? StatementContext::read : StatementContext::write;
  UnitRecord& unit = found->target == DeviceTarget::console ? console_ : *found;
  report_name = unit.name;
  if (direction == Direction::write) {
    if (unit.device) {
      // A device's one buffer serves reads and writes in turn: what a read
      // left there is never sent out as output, nor read again after it.
      unit.position = 0;
      unit.end = -1;
    } else {
      // Blocks another unit has gathered go out before anything of this one.
      settle_other_than(unit);
      if (!unit.cut_done) {
        // The report loses its old contents at its first record, not when
        // it is opened: a run that writes nothing leaves it as it was.
        // A cut that fails is a failed write of the unit: nothing of the
        // new report may stand before the old one's tail.
        unit.cut_done = true;
        if (unit.memory == nullptr) fail_on(platform::cut_if_regular(unit.handle, unit.position, sources_.faults));
      }
      write_ready_number_ = unit.number;
      write_ready_ = &unit;
    }
  } else if (unit.device && unit.line_open) {
    write_or_fail(unit, "\r\n", 2);
    unit.line_open = false;
  } else if (!unit.device && unit.cut_done) {
    // A file read after it was written: its records must be all in.
    settle();
  }
  return unit;
}

void write_statement(UnitTable& units, int unit_number, StaticLayout layout, TransferList list) {
  // An element its data item cannot take is raised.
  UnitRecord& unit = units.begin_statement(unit_number, Direction::write);
  if (const auto error = form_output_records(layout.program(), list, RecordsToUnit{unit})) {
    runtime::raise_run_time_error(*error);
  }
}

void UnitTable::refill(UnitRecord& unit) {
  if (unit.end >= 0) unit.last_delivered = unit.buffer[static_cast<std::size_t>(unit.end)];
  if (unit.device) {
    refill_device(unit);
  } else {
    refill_file(unit);
  }
}

void UnitTable::skip_rest_of_record(UnitRecord& unit) {
  if (unit.target == DeviceTarget::console && sources_.console->interactive()) {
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

void UnitTable::put_output_characters(UnitRecord& unit, const char* bytes, std::size_t count) {
  if (unit.device) {
    put_device_characters(unit, bytes, count);
    return;
  }
  while (count > 0) {
    std::size_t room = static_cast<std::size_t>(file_buffer_size - unit.position);
    std::size_t take = count < room ? count : room;
    std::memcpy(unit.block + unit.position, bytes, take);
    unit.position += static_cast<int>(take);
    bytes += take;
    count -= take;
    if (unit.position == file_buffer_size) {
      unit.position = 0;
      block_full(unit);
    }
  }
}

void UnitTable::end_output_record(UnitRecord& unit) {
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

std::string_view UnitTable::connected_name(int number) const {
  for (int slot = 1; slot < unit_slots; ++slot) {
    if (units_[slot].number == number) return units_[slot].name;
  }
  return {};
}

void UnitTable::close_all_units() {
  write_ready_number_ = no_unit;
  settle();
  context = StatementContext::close;
  for (int slot = 1; slot < unit_slots; ++slot) {
    UnitRecord& unit = units_[slot];
    if (!unit.in_use) continue;
    // The slot is freed before anything is written, so that a failing
    // write, whose report runs this handler again, is never repeated.
    unit.in_use = false;
    if (unit.target == DeviceTarget::console) continue;  // the console connection closes last
    close_unit(unit, unit.name);
  }
  if (!console_closed_) {
    console_closed_ = true;
    close_unit(console_, console_.name);
  }
}

}  // namespace floodeval::recordio
