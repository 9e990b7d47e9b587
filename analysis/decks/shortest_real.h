// Every real of the exports goes through here: the shortest decimal text
// that reads back to the same single-precision value, so that float(x) in
// any language gives the bits the report was edited from.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

#include "runtime/library_compat.h"

namespace floodeval::analysis {

// Room for the longest shortest form of a float ("-1.17549435e-38").
inline constexpr int shortest_real_room = 16;

// Writes the text to `out`, returns its length. Infinities and NaNs have
// no decimal form; the caller decides what stands for them.
inline int shortest_real(float v, char* out) {
  auto [end, ec] = compat::to_chars(out, out + shortest_real_room, v);
  return ec == std::errc{} ? static_cast<int>(end - out) : 0;
}

inline void append_shortest_real(std::string& out, float v) {
  char text[shortest_real_room];
  out.append(text, static_cast<std::size_t>(shortest_real(v, text)));
}

}  // namespace floodeval::analysis
