// The values of a write statement and the places of a read statement: an
// ordered list of elements, single or in runs. Case data holds its words
// in the element type given here.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace floodeval::recordio {

// A character element: the four characters of one word of a title.
using Word = std::array<char, 4>;

enum class ElementKind : std::uint8_t { integer, real, character };

// One entry of a transfer list: an element, or a run of `count`
// consecutive elements (a count below 1 transfers nothing). Every element
// kind of the system is four bytes long.
struct ListEntry {
  ElementKind kind;
  std::int32_t count;
  void* first;
};

// Values for a write statement.
inline ListEntry value(const std::int32_t& v) {
  return {ElementKind::integer, 1, const_cast<std::int32_t*>(&v)};
}
inline ListEntry value(const float& v) { return {ElementKind::real, 1, const_cast<float*>(&v)}; }
inline ListEntry values(const float* first, std::int32_t count) {
  return {ElementKind::real, count, const_cast<float*>(first)};
}
inline ListEntry values(const std::int32_t* first, std::int32_t count) {
  return {ElementKind::integer, count, const_cast<std::int32_t*>(first)};
}
inline ListEntry values(const Word* first, std::int32_t count) {
  return {ElementKind::character, count, const_cast<Word*>(first)};
}

// Places for a read statement.
inline ListEntry place(std::int32_t& v) { return {ElementKind::integer, 1, &v}; }
inline ListEntry place(float& v) { return {ElementKind::real, 1, &v}; }
inline ListEntry places(Word* first, std::int32_t count) {
  return {ElementKind::character, count, first};
}

using TransferList = std::initializer_list<ListEntry>;

}  // namespace floodeval::recordio
