// The two calls of the record layer: a read statement and a write
// statement, each a unit, a record layout and a transfer list.
#pragma once

#include <cstddef>
#include <string>

#include "recordio/format_program.h"
#include "recordio/transfer_list.h"

namespace floodeval::recordio {

// A record layout that lives for the whole run. The layouts are constants
// parsed at compile time; this type, which the compiler builds only from
// an object of static storage, keeps a layout made on the stack from
// compiling.
class StaticLayout {
 public:
  consteval StaticLayout(const FormatProgram& program) : program_(&program) {}  // NOLINT: implicit
  const FormatProgram& program() const { return *program_; }

 private:
  const FormatProgram* program_;
};

class UnitTable;

// Reads the next record(s) of `unit` into the places of `list`.
void read_statement(UnitTable& units, int unit, const FormatProgram& format, TransferList list);

// Reads the next record of `unit` whole, as a read statement takes it
// (the same blocks, line ends and end of the data), for a reader that
// walks its fields itself: its bytes up to the line feed, of which the
// first `keep` go into `text`. Returns the record's length.
std::size_t read_record(UnitTable& units, int unit, std::string& text, std::size_t keep);

// Writes the values of `list` to `unit` in the records of `layout`.
void write_statement(UnitTable& units, int unit, StaticLayout layout, TransferList list);

}  // namespace floodeval::recordio
