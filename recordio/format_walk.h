// The walk of a format program against a transfer list, shared by both
// directions and by the tests. It carries out literals, skips, tabs and
// record breaks on its way to the next data item, and what is left of the
// layout when the list has run out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "recordio/format_program.h"
#include "recordio/transfer_list.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

struct GroupEntry {
  int first_inner;
  int passes_left;
};

struct Walk {
  explicit Walk(const FormatProgram* walked) : program(walked) {}

  const FormatProgram* program;
  int position = 0;
  int uses_left = 0;  // further uses of the data item last returned
  const FormatItem* last = nullptr;
  std::array<GroupEntry, max_group_depth> groups;  // entries below `depth` only
  int depth = 0;
};

// Answer of next_data_item when an element waits and the layout can give
// it no data item (it has none, or ended without a reversion point).
inline constexpr FormatItem no_data_item{};

// The next data item for a waiting element, carrying out every other item
// on the way through `sink` (literal, skip, tab, record_break). Returns
// nullptr where processing stops, which it does with no element waiting
// at the first data item or at the end of the layout. Inlined into each
// statement's loop, so that a field costs no call here.
template <class Sink>
[[gnu::always_inline]] inline const FormatItem* next_data_item(Walk& walk, Sink& sink, bool element_waiting) {
  if (walk.uses_left > 0) {
    if (!element_waiting) return nullptr;
    --walk.uses_left;
    return walk.last;
  }
  const FormatProgram& program = *walk.program;
  for (;;) {
    if (walk.position == program.count) {
      if (!element_waiting) return nullptr;
      if (program.reversion < 0) return &no_data_item;
      // Values remain: a new record, and the layout goes on from the start
      // of its last outermost group (or from its start when it has none),
      // that group entered afresh with its full count.
      sink.record_break();
      walk.position = program.reversion;
      continue;
    }
    const FormatItem& item = program.items[static_cast<std::size_t>(walk.position)];
    if (item.tab_to != 0) sink.tab(item.tab_to);
    if (item.skip_by != 0) sink.skip(item.skip_by);
    switch (item.kind) {
      case ItemKind::literal:
        sink.literal(program.text(item));
        ++walk.position;
        break;
      case ItemKind::skip:
        sink.skip(item.width);
        ++walk.position;
        break;
      case ItemKind::tab:
        sink.tab(item.width);
        ++walk.position;
        break;
      case ItemKind::record_break:
        sink.record_break();
        ++walk.position;
        break;
      case ItemKind::group_begin:
        walk.groups[static_cast<std::size_t>(walk.depth++)] = {walk.position + 1, item.repeat};
        ++walk.position;
        break;
      case ItemKind::group_end: {
        GroupEntry& top = walk.groups[static_cast<std::size_t>(walk.depth - 1)];
        if (--top.passes_left > 0) {
          walk.position = top.first_inner;
        } else {
          --walk.depth;
          ++walk.position;
        }
        break;
      }
      default:
        if (!element_waiting) return nullptr;
        walk.uses_left = item.repeat - 1;
        walk.last = &item;
        ++walk.position;
        return &item;
    }
  }
}

// An output record under construction (at most max_record_length
// columns): the text, its length (the highest column written) and the
// current column. Bytes past the length are not
// part of the record and start out undefined.
struct OutputRecord {
  // Room past the longest record for the 16-byte stores of blank runs.
  char text[max_record_length + 16];
  int length = 0;
  int column = 1;

  // The text is left as it is: nothing past the length is ever read.
  OutputRecord() {}

  // Columns between the end and the current column become blanks only
  // when text follows; the text replaces whatever stood under it.
  void put(const char* bytes, int count);
  // The same for a field of `count` columns that the caller writes
  // itself, at the returned place.
  char* place_field(int count);
};

// Forms the records of a write statement, handing each finished record to
// `emit(const char* text, int length)`: from the layout's output plan
// where it has one, else by the walk; both ways give the same records. An element that its data item
// cannot take ends the statement there, with the records before it
// emitted: the error is returned for the caller to raise.
template <class Emit>
[[nodiscard]] std::optional<runtime::RunTimeError> form_output_records(const FormatProgram& format,
                                                                       std::span<const ListEntry> list,
                                                                       Emit&& emit);
// The two ways on their own, for the tests.
template <class Emit>
[[nodiscard]] std::optional<runtime::RunTimeError> form_walked_records(const FormatProgram& format,
                                                                       std::span<const ListEntry> list,
                                                                       Emit&& emit);
template <class Emit>
[[nodiscard]] std::optional<runtime::RunTimeError> form_planned_records(const FormatProgram& format,
                                                                        std::span<const ListEntry> list,
                                                                        Emit&& emit);
template <class Emit>
[[nodiscard]] std::optional<runtime::RunTimeError> form_output_records(const FormatProgram& format,
                                                                       TransferList list, Emit&& emit) {
  return form_output_records(format, std::span<const ListEntry>(list.begin(), list.size()), emit);
}

}  // namespace floodeval::recordio

#include "recordio/format_walk_output.h"
