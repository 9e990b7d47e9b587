// The output side of the walk and of the output plan, kept as templates
// so that the write statement and the tests share one path. Included
// from format_walk.h.
#pragma once

#include <cstring>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "recordio/output_editing.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {

inline char* OutputRecord::place_field(int count) {
  if (column + count - 1 > max_record_length) runtime::internal_error("output record too long");
  // Everything from the length on is free to overwrite, so the blanks go
  // in whole stores of 16.
  static constexpr char blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                      ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (length < column - 1) {
    int at = length;
    do {
      std::memcpy(text + at, blanks, sizeof blanks);
      at += 16;
    } while (at < column - 1);
  }
  char* field = text + column - 1;
  column += count;
  if (column - 1 > length) length = column - 1;
  return field;
}

inline void OutputRecord::put(const char* bytes, int count) {
  std::memcpy(place_field(count), bytes, static_cast<std::size_t>(count));
}

template <class Emit>
struct OutputSink {
  OutputRecord record;
  Emit& emit;

  void literal(std::string_view text) { record.put(text.data(), static_cast<int>(text.size())); }
  void skip(int n) { record.column += n; }
  void tab(int n) { record.column = n; }
  void record_break() {
    emit(static_cast<const char*>(record.text), record.length);
    record.length = 0;
    record.column = 1;
  }
};

// The error of an element whose kind its data item cannot take.
inline runtime::RunTimeError mismatch_error(ElementKind kind) {
  using runtime::RunTimeError;
  switch (kind) {
    case ElementKind::integer: return RunTimeError::i_expected_for_integer;
    case ElementKind::real: return RunTimeError::real_descriptor_expected;
    default: return RunTimeError::a_expected_for_character;
  }
}

[[noreturn]] inline void kind_mismatch(ElementKind kind) { runtime::raise_run_time_error(mismatch_error(kind)); }

template <class Emit>
std::optional<runtime::RunTimeError> form_walked_records(const FormatProgram& format,
                                                         std::span<const ListEntry> list, Emit&& emit) {
  OutputSink<Emit> sink{OutputRecord{}, emit};
  Walk walk{&format};
  for (const ListEntry& entry : list) {
    const char* element = static_cast<const char*>(entry.first);
    for (std::int32_t i = 0; i < entry.count; ++i, element += 4) {
      const FormatItem* item = next_data_item(walk, sink, true);
      const int w = item->width;
      switch (item->kind) {
        case ItemKind::integer: {
          if (entry.kind != ElementKind::integer) return mismatch_error(entry.kind);
          std::int32_t v;
          std::memcpy(&v, element, 4);
          edit_integer(v, w, sink.record.place_field(w));
          break;
        }
        case ItemKind::fixed: {
          if (entry.kind != ElementKind::real) return mismatch_error(entry.kind);
          float v;
          std::memcpy(&v, element, 4);
          edit_fixed(v, w, item->decimals, sink.record.place_field(w));
          break;
        }
        case ItemKind::character:
          // Any element: an integer or real gives its four stored bytes.
          edit_character(element, 4, w, sink.record.place_field(w));
          break;
        default:
          return mismatch_error(entry.kind);
      }
    }
  }
  next_data_item(walk, sink, false);
  sink.record_break();
  return std::nullopt;
}

// The list's elements one by one: `left` of them from `element` on, in
// the entry before `next`.
struct ListElements {
  explicit ListElements(std::span<const ListEntry> list) : next(list.data()), end(list.data() + list.size()) {}

  const ListEntry* next;
  const ListEntry* end;
  ElementKind kind = ElementKind::integer;
  const char* element = nullptr;
  std::int32_t left = 0;

  // Whether an element is left; `element` is then the next.
  [[gnu::always_inline]] bool waits() {
    if (left > 0) return true;
    while (next != end && next->count <= 0) ++next;
    if (next == end) return false;
    kind = next->kind;
    element = static_cast<const char*>(next->first);
    left = next->count;
    ++next;
    return true;
  }
  void taken() {
    element += 4;
    --left;
  }
};

template <class Emit>
std::optional<runtime::RunTimeError> form_planned_records(const FormatProgram& format,
                                                          std::span<const ListEntry> list, Emit&& emit) {
  const OutputPlan& plan = format.plan;
  ListElements elements{list};
  // A record is formed where the emitter offers room for it, else here.
  char own[plan_text_length(max_record_length)];
  char* text = own;
  const auto finish = [&](int length) {
    if constexpr (requires { emit.end_in_place(text, length); }) {
      if (text != own) {
        emit.end_in_place(text, length);
        return;
      }
    }
    emit(static_cast<const char*>(own), length);
  };
  const PlanPart* part = &plan.parts[0];
  for (;;) {
    const PlanSlot* slot = plan.slots.data() + part->first_slot;
    for (int r = part->first_record; r < part->records_end; ++r) {
      const PlanRecord& record = plan.records[static_cast<std::size_t>(r)];
      const int stored = plan_text_length(record.length);
      text = own;
      if constexpr (requires { emit.place(0, text); }) emit.place(stored, text);
      const char* from = plan.texts.data() + record.text_at;
      for (int at = 0; at < stored; at += plan_text_unit) std::memcpy(text + at, from + at, plan_text_unit);
      for (const PlanSlot* slots_end = plan.slots.data() + record.slots_end; slot != slots_end; ++slot) {
        if (!elements.waits()) {
          finish(slot->length_before);
          return std::nullopt;
        }
        // Any element goes to an A field: an integer or real gives its
        // four stored bytes.
        if ((slot->refuses >> static_cast<unsigned>(elements.kind)) & 1u) return mismatch_error(elements.kind);
        slot->edit(elements.element, slot->width, slot->decimals, text + slot->column);
        elements.taken();
      }
      finish(record.length);
    }
    // Values remain: the layout goes on from its reversion point, in a
    // new record (see next_data_item).
    if (!elements.waits()) return std::nullopt;
    part = &plan.parts[1];
  }
}

// The plan of a layout known when the program is compiled, carried out
// with every decision of it taken then: each record's text is a constant,
// each field's editor a direct call for its shape, and only the list is
// looked at as the records are formed. It forms what form_planned_records
// forms from the same plan.
namespace compiled_plan {

// The record's text is in place: the field's columns hold blanks.
template <const FormatProgram& format, int s>
[[gnu::always_inline]] inline void edit_slot(const char* element, char* out) {
  constexpr PlanSlot slot = format.plan.slots[static_cast<std::size_t>(s)];
  constexpr int w = slot.width;
  constexpr int d = slot.decimals;
  if constexpr (slot.kind == ItemKind::integer && is_short_shape(w, 0)) {
    field_editors::integer_of<w, true>(element, w, d, out);
  } else if constexpr (slot.kind == ItemKind::fixed && is_short_shape(w, d)) {
    field_editors::fixed_of<w, d, true>(element, w, d, out);
  } else if constexpr (slot.kind == ItemKind::character && w >= 1 && w <= max_short_width) {
    field_editors::character_of<w>(element, w, d, out);
  } else {
    slot.edit(element, w, d, out);
  }
}

// The first slot of record r: its slots follow those of the record before.
template <const FormatProgram& format, int r>
inline constexpr int first_slot = r == 0 ? 0 : format.plan.records[static_cast<std::size_t>(r - 1)].slots_end;

// The records of a plan, formed in turn where the emitter offers room or
// else in `own`; `Fields` puts an element in each slot (its slot<s>, given
// whatever the records were given), false where the list ends there, the
// record cut, or where the element is refused.
template <const FormatProgram& format, class Emit, class Fields>
struct PlannedRecords {
  Emit& emit;
  char* const own;
  char* text = nullptr;

  PlannedRecords(Emit& to, char* room) : emit(to), own(room) {}

  [[gnu::always_inline]] void finish(int length) {
    if constexpr (requires { emit.end_in_place(text, length); }) {
      if (text != own) {
        emit.end_in_place(text, length);
        return;
      }
    }
    emit(static_cast<const char*>(own), length);
  }

  template <int... s, class... Given>
  [[gnu::always_inline]] bool slots(std::integer_sequence<int, s...>, const Given&... given) {
    return (static_cast<Fields*>(this)->template slot<s>(given...) && ...);
  }

  template <int first, int... k>
  static constexpr std::integer_sequence<int, (first + k)...> offset_sequence(std::integer_sequence<int, k...>) {
    return {};
  }

  template <int r, class... Given>
  [[gnu::always_inline]] bool record(const Given&... given) {
    constexpr PlanRecord planned = format.plan.records[static_cast<std::size_t>(r)];
    constexpr int stored = plan_text_length(planned.length);
    constexpr int first = first_slot<format, r>;
    text = own;
    if constexpr (requires { emit.place(0, text); }) emit.place(stored, text);
    std::memcpy(text, format.plan.texts.data() + planned.text_at, stored);
    if (!slots(offset_sequence<first>(std::make_integer_sequence<int, planned.slots_end - first>()), given...)) {
      return false;
    }
    finish(planned.length);
    return true;
  }

  template <int... r, class... Given>
  [[gnu::always_inline]] bool records(std::integer_sequence<int, r...>, const Given&... given) {
    return (record<r>(given...) && ...);
  }

  // The records of part p, in turn; false where the list stopped them.
  template <int p, class... Given>
  [[gnu::always_inline]] bool part(const Given&... given) {
    constexpr PlanPart planned = format.plan.parts[static_cast<std::size_t>(p)];
    return records(offset_sequence<planned.first_record>(
                       std::make_integer_sequence<int, planned.records_end - planned.first_record>()),
                   given...);
  }
};

// The fields of a list whose elements are looked at one by one.
template <const FormatProgram& format, class Emit>
struct Former : PlannedRecords<format, Emit, Former<format, Emit>> {
  Former(Emit& to, std::span<const ListEntry> list, char* room)
      : PlannedRecords<format, Emit, Former>(to, room), elements(list) {}

  ListElements elements;
  std::optional<runtime::RunTimeError> error;

  template <int s>
  [[gnu::always_inline]] bool slot() {
    constexpr PlanSlot planned = format.plan.slots[static_cast<std::size_t>(s)];
    if (!elements.waits()) {
      this->finish(planned.length_before);
      return false;
    }
    if ((planned.refuses >> static_cast<unsigned>(elements.kind)) & 1u) {
      error = mismatch_error(elements.kind);
      return false;
    }
    edit_slot<format, s>(elements.element, this->text + planned.column);
    elements.taken();
    return true;
  }
};

}  // namespace compiled_plan

template <const FormatProgram& format, class Emit>
std::optional<runtime::RunTimeError> form_compiled_records(std::span<const ListEntry> list, Emit&& emit) {
  if constexpr (!format.plan.usable) {
    return form_walked_records(format, list, emit);
  } else {
    // Without a data item a value is the walk's to answer.
    if constexpr (format.reversion < 0) {
      if (!list.empty()) return form_walked_records(format, list, emit);
    }
    // An empty record copies no text; its room is still not left unset.
    char own[plan_text_length(max_record_length)];
    own[0] = ' ';
    compiled_plan::Former<format, std::remove_reference_t<Emit>> former{emit, list, own};
    if (!former.template part<0>()) return former.error;
    // Values remain: the layout goes on from its reversion point, in a
    // new record (see next_data_item).
    while (former.elements.waits()) {
      if (!former.template part<1>()) return former.error;
    }
    return std::nullopt;
  }
}

// A run of consecutive elements, last in a list whose element kinds are
// known when the program is compiled.
template <class T>
struct ElementRun {
  const T* first;
  std::int32_t count;
};
inline ElementRun<float> run_of(const float* first, std::int32_t count) { return {first, count}; }
inline ElementRun<std::int32_t> run_of(const std::int32_t* first, std::int32_t count) { return {first, count}; }
inline ElementRun<Word> run_of(const Word* first, std::int32_t count) { return {first, count}; }

namespace compiled_plan {

template <class T>
struct ElementOf {
  static constexpr ElementKind kind = std::is_same_v<T, float> ? ElementKind::real
                                      : std::is_same_v<T, Word> ? ElementKind::character
                                                                : ElementKind::integer;
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, Word> || std::is_same_v<T, std::int32_t>);
};

template <class T>
struct IsRun : std::false_type {};
template <class T>
struct IsRun<ElementRun<T>> : std::true_type {
  using element = T;
};

inline ListEntry entry_of(const std::int32_t& v) { return value(v); }
inline ListEntry entry_of(const float& v) { return value(v); }
template <class T>
ListEntry entry_of(const ElementRun<T>& run) {
  return values(run.first, run.count);
}

// The slots of part 0 of a plan.
template <const FormatProgram& format>
inline constexpr int first_part_slots =
    format.plan.records[static_cast<std::size_t>(format.plan.parts[0].records_end - 1)].slots_end;

// The records of a list of `singles` single elements, then a run when
// `Run` is one: which field each element goes to is known here, and
// whether it takes the element's kind. The run's length is the only thing
// looked at as the records are formed; it ends within part 0. The records
// are given the run's first element and length, then the elements.
template <const FormatProgram& format, class Emit, class Run, class... Singles>
struct TypedFormer : PlannedRecords<format, Emit, TypedFormer<format, Emit, Run, Singles...>> {
  TypedFormer(Emit& to, char* room) : PlannedRecords<format, Emit, TypedFormer>(to, room) {}

  static constexpr int single_count = static_cast<int>(sizeof...(Singles));

  template <int s, class... Elements>
  [[gnu::always_inline]] bool slot(const char* const& run_first, const std::int32_t& run_count,
                                   const Elements&... elements) {
    constexpr PlanSlot planned = format.plan.slots[static_cast<std::size_t>(s)];
    const char* element;
    if constexpr (s < single_count) {
      using T = std::tuple_element_t<static_cast<std::size_t>(s), std::tuple<Singles...>>;
      static_assert(((planned.refuses >> static_cast<unsigned>(ElementOf<T>::kind)) & 1u) == 0,
                    "an element of a kind its field refuses");
      element = reinterpret_cast<const char*>(&std::get<static_cast<std::size_t>(s)>(std::forward_as_tuple(elements...)));
    } else if constexpr (IsRun<Run>::value) {
      static_assert(((planned.refuses >> static_cast<unsigned>(ElementOf<typename IsRun<Run>::element>::kind)) &
                     1u) == 0,
                    "an element of a kind its field refuses");
      if (s - single_count >= run_count) {
        this->finish(planned.length_before);
        return false;
      }
      element = run_first + 4 * (s - single_count);
    } else {
      this->finish(planned.length_before);
      return false;
    }
    edit_slot<format, s>(element, this->text + planned.column);
    return true;
  }
};

}  // namespace compiled_plan

namespace compiled_plan {

template <class... Elements>
struct ListShape {
  static constexpr int count = static_cast<int>(sizeof...(Elements));
  using Last = std::tuple_element_t<sizeof...(Elements) == 0 ? 0 : sizeof...(Elements) - 1, std::tuple<Elements..., void>>;
  static constexpr bool has_run = count > 0 && IsRun<Last>::value;
  static constexpr int singles = count - (has_run ? 1 : 0);
  using Run = std::conditional_t<has_run, Last, void>;
};

// Whether a record of part 0 of a plan is empty: it copies no text.
template <const FormatProgram& format>
inline constexpr bool first_part_has_empty_record = [] {
  for (int r = format.plan.parts[0].first_record; r < format.plan.parts[0].records_end; ++r) {
    if (format.plan.records[static_cast<std::size_t>(r)].length == 0) return true;
  }
  return false;
}();

template <const FormatProgram& format, class Emit, class... Elements, std::size_t... i>
[[gnu::always_inline]] inline void form_typed(Emit& emit, std::index_sequence<i...>, const Elements&... elements) {
  using Shape = ListShape<Elements...>;
  using Former = TypedFormer<format, Emit, typename Shape::Run, std::tuple_element_t<i, std::tuple<Elements...>>...>;
  char own[plan_text_length(max_record_length)];
  // An empty record copies no text; its room is still not left unset.
  if constexpr (first_part_has_empty_record<format>) own[0] = ' ';
  Former former{emit, own};
  const char* run_first = nullptr;
  std::int32_t run_count = 0;
  if constexpr (Shape::has_run) {
    const auto& run = std::get<Shape::count - 1>(std::forward_as_tuple(elements...));
    run_first = reinterpret_cast<const char*>(run.first);
    run_count = run.count;
  }
  former.template part<0>(run_first, run_count, elements...);
}

template <class... Elements>
std::int32_t run_count(const Elements&... elements) {
  using Shape = ListShape<Elements...>;
  return std::get<Shape::count - 1>(std::tuple<const Elements&...>{elements...}).count;
}

}  // namespace compiled_plan

// Forms the records of `format` for the elements given: single integers
// or reals, then at most one run (run_of), each of a kind its field
// takes, or the program does not compile. What comes out is what
// form_compiled_records forms from the same elements as a list.
template <const FormatProgram& format, class Emit, class... Elements>
[[gnu::always_inline]] inline std::optional<runtime::RunTimeError> form_typed_records(Emit&& emit,
                                                                                     const Elements&... elements) {
  using namespace compiled_plan;
  using Shape = ListShape<Elements...>;
  if constexpr (!format.plan.usable || (format.reversion < 0 && Shape::count > 0) ||
                Shape::singles > first_part_slots<format>) {
    const ListEntry list[] = {entry_of(elements)..., ListEntry{ElementKind::integer, 0, nullptr}};
    return form_compiled_records<format>(std::span<const ListEntry>(list, sizeof...(Elements)), emit);
  } else {
    if constexpr (Shape::has_run) {
      // A run past part 0 goes on from the reversion point: the list's way.
      if (run_count(elements...) > first_part_slots<format> - Shape::singles) [[unlikely]] {
        const ListEntry list[] = {entry_of(elements)...};
        return form_compiled_records<format>(std::span<const ListEntry>(list), emit);
      }
    }
    form_typed<format>(emit, std::make_index_sequence<static_cast<std::size_t>(Shape::singles)>(), elements...);
    return std::nullopt;
  }
}

template <class Emit>
std::optional<runtime::RunTimeError> form_output_records(const FormatProgram& format,
                                                         std::span<const ListEntry> list, Emit&& emit) {
  // A layout with no data item and a value for it is walked, for the
  // walk's answer.
  if (format.plan.usable && (format.reversion >= 0 || list.empty())) return form_planned_records(format, list, emit);
  return form_walked_records(format, list, emit);
}

}  // namespace floodeval::recordio
