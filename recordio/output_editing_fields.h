// The short output fields, Fw.d and Iw of up to 16 columns, laid out
// with no loop over the digits; the rows' and headers' Fw.4 and Fw.2, Iw
// of up to three columns and wider Iw of small values from digit tables;
// and the field editors of the output plan, one for each field shape the
// plan can know when the program is built, so that a short field's width
// and decimals are constants there.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "recordio/fixed_units.h"
#include "recordio/output_editing.h"
#include "runtime/library_compat.h"

namespace floodeval::recordio {

// The short fields: up to 16 columns, a value below 10^8 once it is
// counted in units of the last decimal. Their text is put together in
// two 64-bit words, the last 16 columns of the field, with no loop over
// the digits: `low` holds columns 1 to 8 of those 16 and `high` 9 to 16,
// each in memory order, which is little endian on every target but is
// checked.
inline constexpr int max_short_width = 16;
inline constexpr int max_short_decimals = 7;
inline constexpr bool short_fields_laid_out = std::endian::native == std::endian::little;

namespace short_fields {

inline constexpr std::uint64_t eight_blanks = 0x2020202020202020u;

// The digit tables, in one object, so that the look-ups of a field share
// one address.
struct DigitTables {
  // "0000" to "9999", four characters each, the first in the lowest byte.
  std::array<std::uint32_t, 10000> four_digits{};
  // The head of a field of four decimals: the integer part, below 1000,
  // in the four columns before the point with its sign, then the point,
  // in eight bytes of which the last three are the decimals' to
  // overwrite: [0][12] is "  12.", [1][12] " -12.", [0][0] "    ." and
  // [1][0] "   -." (a value below 1 shows no 0).
  std::array<std::array<std::array<char, 8>, 1000>, 2> four_decimal_heads{};
  // For each biased exponent, f - 1 (f the fraction bits of |v| × 10^4
  // as rounds_half_up has them), or 0 from 2^22 on. From f - 1 = 38 on
  // every value (zeros and subnormals among them, whose missing leading
  // bit changes nothing) shows 0, so 63 stands for all of them. From 2^10
  // on every value has 10^7 units or more, and so does every value from
  // 2^22 on (infinities and NaNs among them) taken as if it were 2^22:
  // all of them are left to the other route.
  std::array<std::uint8_t, 256> four_decimal_shifts{};
};

constexpr DigitTables make_digit_tables() {
  DigitTables tables;
  for (std::uint32_t i = 0; i < 10000; ++i) {
    tables.four_digits[i] =
        ('0' + i / 1000) | ('0' + i / 100 % 10) << 8 | ('0' + i / 10 % 10) << 16 | ('0' + i % 10) << 24;
  }
  for (std::size_t negative = 0; negative < 2; ++negative) {
    for (std::size_t v = 0; v < 1000; ++v) {
      std::array<char, 8>& text = tables.four_decimal_heads[negative][v];
      text = {' ', ' ', ' ', ' ', '.', ' ', ' ', ' '};
      std::size_t at = 4;
      for (std::size_t rest = v; rest > 0; rest /= 10) text[--at] = static_cast<char>('0' + rest % 10);
      if (negative != 0) text[--at] = '-';
    }
  }
  for (std::size_t biased = 0; biased < 256; ++biased) {
    tables.four_decimal_shifts[biased] =
        biased >= 149 ? 0 : static_cast<std::uint8_t>(std::min<std::size_t>(149 - biased, 63));
  }
  return tables;
}

inline constexpr DigitTables digit_tables = make_digit_tables();
inline constexpr const auto& four_digits = digit_tables.four_digits;

// The eight digits of v < 10^8 with leading zeros, as characters in
// memory order.
inline std::uint64_t eight_digits(std::uint32_t v) {
  const std::uint32_t high = v / 10000;
  return four_digits[high] | std::uint64_t{four_digits[v - high * 10000]} << 32;
}

// The bytes of a word from byte k on, k from 0 to 8.
inline constexpr auto bytes_from = [] {
  std::array<std::uint64_t, 9> masks{};
  for (int k = 0; k < 8; ++k) masks[static_cast<std::size_t>(k)] = ~std::uint64_t{0} << (8 * k);
  return masks;
}();

constexpr std::uint64_t byte_at(int j, unsigned char c) { return std::uint64_t{c} << (8 * j); }

// The last `kept` of the eight digits of v, blanks before them.
inline std::uint64_t last_digits(std::uint32_t v, int kept) {
  const std::uint64_t mask = bytes_from[static_cast<std::size_t>(8 - kept)];
  return (eight_digits(v) & mask) | (eight_blanks & ~mask);
}

inline void asterisks(char* out, int w) {
  for (int i = 0; i < w; ++i) out[i] = '*';
}

// The sign on the blank at byte k of the 16 (0 to 15).
inline void put_sign(std::uint64_t& low, std::uint64_t& high, int k) {
  if (k >= 8) {
    high += byte_at(k - 8, '-' - ' ');
  } else {
    low += byte_at(k, '-' - ' ');
  }
}

// The last w columns of the 16 to out[0, w): stores of 8, 4 or 1 bytes,
// overlapping, never past the field.
[[gnu::always_inline]] inline void store_short_field(std::uint64_t low, std::uint64_t high, int w, char* out) {
  char bytes[16];
  std::memcpy(bytes, &low, 8);
  std::memcpy(bytes + 8, &high, 8);
  const char* field = bytes + 16 - w;
  if (w >= 8) {
    std::memcpy(out, field, 8);
    std::memcpy(out + w - 8, bytes + 8, 8);
  } else if (w >= 4) {
    std::memcpy(out, field, 4);
    std::memcpy(out + w - 4, bytes + 12, 4);
  } else {
    for (int i = 0; i < w; ++i) out[i] = field[i];
  }
}

// A short Fw.d field; false (nothing written) when the value or the
// field is not short, for recordio::edit_fixed_units to lay out. The units are
// those of fixed_units where every digit of the scaled value is kept,
// which is all of them here (7 at most).
[[gnu::always_inline]] inline bool edit_fixed(float v, int w, int d, char* out) {
  using namespace fixed_detail;
  if (!recordio::short_fields_laid_out || w > max_short_width || d > max_short_decimals) return false;
  const std::uint32_t bits = compat::bit_cast<std::uint32_t>(v);
  const std::uint32_t biased = (bits >> 23) & 0xFFu;
  // From 2^23 on a single is an integer: the other route.
  if (biased >= 150) return false;
  // |v| × 10^d = whole + rest / 2^fraction_bits; from 64 fraction bits on
  // (zeros and subnormals among them) the field shows 0.
  const int fraction_bits = 150 - static_cast<int>(biased);
  std::uint32_t units = 0;
  int t = 0;
  if (fraction_bits < 64) {
    const std::uint64_t scaled = ((bits & 0x7FFFFFu) | 0x800000u) * ten_to(d);
    const std::uint64_t whole = scaled >> fraction_bits;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << fraction_bits) - 1);
    t = digit_count(whole);
    if (t > max_shown_digits) return false;
    units = static_cast<std::uint32_t>(
        whole + (rest >= round_up_from[static_cast<std::size_t>(t)][static_cast<std::size_t>(fraction_bits)]));
  }
  const bool negative = (bits >> 31) != 0 && units != 0;
  // Units of t digits, or of t + 1 where the rounding carried into a new one.
  const int count = units == 0 ? 0 : t + (units >= ten_to(t) ? 1 : 0);
  // Subtle: with d = 0 a field that shows no digit still has its 0.
  const int kept = std::max(count - d, d == 0 ? 1 : 0) + d;
  if ((negative ? 1 : 0) + kept + 1 > w) {
    asterisks(out, w);
    return true;
  }
  // The point goes in before the last d digits: the digits before it
  // move one byte down, the first of the eight into `low`.
  const std::uint64_t c = last_digits(units, kept);
  const std::uint64_t decimals = bytes_from[static_cast<std::size_t>(8 - d)];
  const std::uint64_t point = byte_at(7 - d, 0xFF);
  std::uint64_t high = (c & decimals) | ((c >> 8) & ~decimals & ~point) | (point & byte_at(7 - d, '.'));
  std::uint64_t low = (c << 56) | (eight_blanks >> 8);
  if (negative) put_sign(low, high, 14 - kept);
  store_short_field(low, high, w, out);
  return true;
}

// The short route's rounding of |v| × 10^d = scaled / 2^f (scaled = m ×
// 10^d, m the 24-bit significand, f = 150 - biased exponent from 1 on)
// goes up from a rest of round_up_from[t][f] = ⌈2^(f-1) × (1 -
// 10^(t-16))⌉ on, t the digits of the whole part ⌊scaled / 2^f⌋. Where
// that has t ≥ 1 digits, 10^(t-1) × 2^f ≤ scaled < 2^24 × 10^d, so
// 2^(f-1) × 10^(t-16) < 2^23 × 10^(d-15) < 1 for d up to 8, and the
// ceiling is the exact half 2^(f-1). Where the whole part is 0 the rest
// is scaled itself: either the threshold is the half again, or 2^(f-1)
// ≥ 10^16 lies so far above every scaled (below 2^24 × 10^d) that
// neither rounds up. So a field with d decimals shows ⌊(scaled +
// 2^(f-1)) / 2^f⌋: the exact value rounded half up, a tie away from
// zero. Checked here over the table for every (t, f) that some value
// reaches.
constexpr bool rounds_half_up(int d) {
  using namespace fixed_detail;
  const std::uint64_t largest = ((std::uint64_t{1} << 24) - 1) * ten_to(d);
  for (int f = 1; f < 64; ++f) {
    const std::uint64_t half = std::uint64_t{1} << (f - 1);
    for (int t = 0; t <= max_shown_digits; ++t) {
      if (t > 0 && (largest >> f) < ten_to(t - 1)) break;  // no whole part of t digits
      const std::uint64_t threshold = round_up_from[static_cast<std::size_t>(t)][static_cast<std::size_t>(f)];
      if (threshold != half && (t > 0 || largest >= std::min(threshold, half))) return false;
    }
  }
  return true;
}

// The quotient of u < 2^24 by 10^d, d = 2 or 4, as ⌊u × M / 2^k⌋ with M
// = ⌊2^k / 10^d⌋ + 1: with e = M × 10^d - 2^k, 0 < e ≤ 10^d, and u =
// 10^d × q + r, u × M / 2^k = q + (r + u × e / 2^k) / 10^d, which stays
// below q + 1 while u × e < 2^k, as r < 10^d. M fits in 31 bits, so it is
// one multiplication by a constant.
template <int d>
struct DecimalQuotient {
  static constexpr int k = d == 2 ? 32 : 44;
  static constexpr std::uint64_t divisor = fixed_detail::ten_to(d);
  static constexpr std::uint64_t multiplier = (std::uint64_t{1} << k) / divisor + 1;
  static_assert(multiplier < (std::uint64_t{1} << 31) &&
                (std::uint64_t{1} << 24) * (multiplier * divisor - (std::uint64_t{1} << k)) < (std::uint64_t{1} << k));
  static constexpr std::uint64_t of(std::uint64_t u) { return u * multiplier >> k; }
};

// Fw.4 of 9 to 16 columns (the year and interval rows' F10.4 and F9.4)
// and Fw.2 of 8 to 16 (the rates' F10.2) for a value of fewer than 1000
// × 10^d units, which always fits: its units ⌊(scaled + 2^(f-1)) / 2^f⌋
// = ⌊(⌊scaled / 2^(f-1)⌋ + 1) / 2⌋, rounded half up as rounds_half_up
// shows, then the head and the decimals from their tables. The shifts'
// table serves both: from f - 1 = 38 on scaled, below 2^24 × 10^4, shows
// 0 whatever the shift, and from 2^22 on every value, taken as if it were
// 2^22, has 2^23 × 10^d units or more. False (nothing written) for the
// rest, from 999.99995 (999.995) on, infinities and NaNs among them, for
// recordio::edit_fixed_units to lay out. F10.4: 0.03125f -> "     .0313"
// (a tie, up), -2.5f -> "   -2.5000", -0.00004f -> "     .0000"; F10.2:
// 0.125f -> "       .13", -0.004f -> "       .00". With `blank`, the
// field's columns already hold blanks, and the leading ones are left.
template <int w, int d, bool blank = false>
[[gnu::always_inline]] inline bool edit_few_decimals(std::uint32_t bits, char* out) {
  static_assert((d == 4 && w >= 9) || (d == 2 && w >= 8));
  static_assert(w <= max_short_width && rounds_half_up(d));
  if constexpr (!recordio::short_fields_laid_out) return false;
  using Quotient = DecimalQuotient<d>;
  const DigitTables& tables = digit_tables;
  const unsigned shift = tables.four_decimal_shifts[(bits << 1) >> 24];
  const std::uint64_t scaled = std::uint64_t{(bits & 0x7FFFFFu) | 0x800000u} * Quotient::divisor;
  const std::uint64_t twice_units = (scaled >> shift) + 1;
  if (twice_units >= 2 * 1000 * Quotient::divisor) return false;
  const std::uint64_t units = twice_units >> 1;
  const std::uint64_t whole = Quotient::of(units);
  const std::uint64_t decimals = units - whole * Quotient::divisor;
  std::uint64_t head;
  std::memcpy(&head, tables.four_decimal_heads[0][static_cast<std::size_t>(whole)].data(), 8);
  // Negative values are few, and a zero shows no sign.
  if ((bits >> 31) != 0 && units != 0) [[unlikely]] std::memcpy(&head, tables.four_decimal_heads[1][static_cast<std::size_t>(whole)].data(), 8);
  if constexpr (d == 4) {
    if constexpr (w > 9 && !blank) std::memcpy(out, "       ", w - 9);
    std::memcpy(out + w - 9, &head, 8);
    std::memcpy(out + w - 4, &tables.four_digits[static_cast<std::size_t>(decimals)], 4);
  } else {
    // The head one column on, a blank before it: the last two of its
    // three blanks are the decimals' columns.
    head = head << 8 | ' ';
    if constexpr (w > 8 && !blank) std::memcpy(out, "        ", w - 8);
    std::memcpy(out + w - 8, &head, 8);
    const std::uint32_t digits = tables.four_digits[static_cast<std::size_t>(decimals)] >> 16;
    std::memcpy(out + w - 2, &digits, 2);
  }
  return true;
}

// Iw of up to three columns: every value that fits, from -(10^(w-1) - 1)
// to 10^w - 1, has its text here, by the value less the lowest; I2: -9
// to 99.
template <int w>
inline constexpr std::int32_t lowest_small_integer = w == 1 ? 0 : w == 2 ? -9 : -99;
template <int w>
inline constexpr auto small_integer_texts = [] {
  constexpr std::int32_t highest = w == 1 ? 9 : w == 2 ? 99 : 999;
  std::array<std::array<char, w>, static_cast<std::size_t>(highest - lowest_small_integer<w> + 1)> table{};
  for (std::int32_t v = lowest_small_integer<w>; v <= highest; ++v) {
    std::array<char, w>& text = table[static_cast<std::size_t>(v - lowest_small_integer<w>)];
    text.fill(' ');
    int at = w;
    std::int32_t rest = v < 0 ? -v : v;
    do {
      text[static_cast<std::size_t>(--at)] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest > 0);
    if (v < 0) text[static_cast<std::size_t>(--at)] = '-';
  }
  return table;
}();

template <int w>
[[gnu::always_inline]] inline void edit_small_integer(std::int32_t v, char* out) {
  static_assert(w >= 1 && w <= 3);
  const std::uint32_t at = static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(lowest_small_integer<w>);
  if (at < small_integer_texts<w>.size()) [[likely]] {
    std::memcpy(out, small_integer_texts<w>[at].data(), w);
  } else {
    asterisks(out, w);
  }
}

// Iw of 4 to 16 columns for 0 to 9999 (the headers' I5 and I10): the
// four digits from their table, the leading zeros but the last turned to
// blanks, found as the bytes below the lowest that differs from '0' (the
// last byte counted as differing). False (nothing written) for the rest.
// I5: 7 -> "    7", 1000 -> " 1000". With `blank`, as edit_few_decimals.
template <int w, bool blank = false>
[[gnu::always_inline]] inline bool edit_four_digits(std::int32_t v, char* out) {
  static_assert(w >= 4 && w <= max_short_width);
  if constexpr (!recordio::short_fields_laid_out) return false;
  if (static_cast<std::uint32_t>(v) > 9999u) return false;
  std::uint32_t text = four_digits[static_cast<std::uint32_t>(v)];
  const std::uint32_t differing = (text ^ 0x30303030u) | 0x01000000u;
  // A digit's byte less '0' has no bit above bit 3: the mask below the
  // lowest set bit takes bit 4 of none of the digits kept.
  text ^= ((differing & (0u - differing)) - 1u) & ('0' ^ ' ') * 0x01010101u;
  if constexpr (w > 4 && !blank) std::memcpy(out, "            ", w - 4);
  std::memcpy(out + w - 4, &text, 4);
  return true;
}

// A short Iw field, |v| below 10^8; false (nothing written) otherwise.
[[gnu::always_inline]] inline bool edit_integer(std::int32_t v, int w, char* out) {
  if (!recordio::short_fields_laid_out || w > max_short_width || v <= -100000000 || v >= 100000000) return false;
  const std::uint32_t magnitude = static_cast<std::uint32_t>(v < 0 ? -v : v);
  // 0 still shows its digit.
  const int count = std::max(fixed_detail::digit_count(magnitude), 1);
  if (count + (v < 0 ? 1 : 0) > w) {
    asterisks(out, w);
    return true;
  }
  std::uint64_t high = last_digits(magnitude, count);
  std::uint64_t low = eight_blanks;
  if (v < 0) put_sign(low, high, 15 - count);
  store_short_field(low, high, w, out);
  return true;
}

}  // namespace short_fields

// Edits the four bytes of an element into a field of w columns with d
// decimals at `out`; the editors of short shapes ignore w and d, which
// they were made for.
using FieldEditor = void (*)(const char* element, int w, int d, char* out);

namespace field_editors {

inline void integer_any(const char* element, int w, int, char* out) {
  std::int32_t v;
  std::memcpy(&v, element, 4);
  edit_integer(v, w, out);
}
inline void fixed_any(const char* element, int w, int d, char* out) {
  float v;
  std::memcpy(&v, element, 4);
  edit_fixed(v, w, d, out);
}
inline void character_any(const char* element, int w, int, char* out) { edit_character(element, 4, w, out); }

// The general routes of the few values that the short ones leave, kept
// out of the way of the fields' straight path.
[[gnu::cold, gnu::noinline]] inline void integer_digits_elsewhere(std::int32_t v, int w, char* out) {
  edit_integer_digits(v, w, out);
}
[[gnu::cold, gnu::noinline]] inline void fixed_units_elsewhere(float v, int w, int d, char* out) {
  edit_fixed_units(v, w, d, out);
}
// The whole general routes, the short one first, for the values that the
// fields' own routes leave.
[[gnu::cold, gnu::noinline]] inline void integer_elsewhere(std::int32_t v, int w, char* out) {
  recordio::edit_integer(v, w, out);
}
[[gnu::cold, gnu::noinline]] inline void fixed_elsewhere(float v, int w, int d, char* out) {
  recordio::edit_fixed(v, w, d, out);
}

// Inline wherever they are called directly (a compiled statement's
// fields, whose columns then hold blanks: `blank`); a plan's table takes
// their addresses.
template <int w, bool blank = false>
[[gnu::always_inline]] inline void integer_of(const char* element, int, int, char* out) {
  std::int32_t v;
  std::memcpy(&v, element, 4);
  if constexpr (w <= 3) {
    short_fields::edit_small_integer<w>(v, out);
  } else if (!short_fields::edit_four_digits<w, blank>(v, out)) [[unlikely]] {
    integer_elsewhere(v, w, out);
  }
}
template <int w, int d, bool blank = false>
[[gnu::always_inline]] inline void fixed_of(const char* element, int, int, char* out) {
  float v;
  std::memcpy(&v, element, 4);
  if constexpr ((d == 4 && w >= 9) || (d == 2 && w >= 8)) {
    if (!short_fields::edit_few_decimals<w, d, blank>(compat::bit_cast<std::uint32_t>(v), out)) [[unlikely]] {
      // What four decimals leave, the short route leaves too, but for
      // the few values that round up to 1000: the units route lays those
      // out the same.
      if constexpr (d == 4) {
        fixed_units_elsewhere(v, w, d, out);
      } else {
        fixed_elsewhere(v, w, d, out);
      }
    }
  } else if (!short_fields::edit_fixed(v, w, d, out)) [[unlikely]] {
    fixed_units_elsewhere(v, w, d, out);
  }
}

// Aw of an element's four bytes: right-justified, or its first w.
template <int w>
void character_of(const char* element, int, int, char* out) {
  if constexpr (w >= 4) {
    for (int i = 0; i < w - 4; ++i) out[i] = ' ';
    std::memcpy(out + w - 4, element, 4);
  } else {
    std::memcpy(out, element, w);
  }
}

template <std::size_t... w>
constexpr std::array<FieldEditor, sizeof...(w)> character_table(std::index_sequence<w...>) {
  return {&character_of<static_cast<int>(w) + 1>...};
}
template <std::size_t... w>
constexpr std::array<FieldEditor, sizeof...(w)> integer_table(std::index_sequence<w...>) {
  return {&integer_of<static_cast<int>(w) + 1>...};
}
template <int d, std::size_t... w>
constexpr std::array<FieldEditor, sizeof...(w)> fixed_row(std::index_sequence<w...>) {
  return {&fixed_of<static_cast<int>(w) + 1, d>...};
}
template <std::size_t... d>
constexpr std::array<std::array<FieldEditor, max_short_width>, sizeof...(d)> fixed_table(std::index_sequence<d...>) {
  return {fixed_row<static_cast<int>(d)>(std::make_index_sequence<max_short_width>())...};
}

// By width less one (and decimals).
inline constexpr auto short_integers = integer_table(std::make_index_sequence<max_short_width>());
inline constexpr auto short_characters = character_table(std::make_index_sequence<max_short_width>());
inline constexpr auto short_fixed = fixed_table(std::make_index_sequence<max_short_decimals + 1>());

}  // namespace field_editors

// The editors of the field shapes: the short shapes' own where the
// machine lays them out so, else the ones for any width.
constexpr bool is_short_shape(int w, int d) {
  return short_fields_laid_out && w >= 1 && w <= max_short_width && d >= 0 && d <= max_short_decimals;
}
constexpr FieldEditor integer_editor(int w) {
  return is_short_shape(w, 0) ? field_editors::short_integers[static_cast<std::size_t>(w - 1)]
                              : &field_editors::integer_any;
}
constexpr FieldEditor fixed_editor(int w, int d) {
  return is_short_shape(w, d) ? field_editors::short_fixed[static_cast<std::size_t>(d)][static_cast<std::size_t>(w - 1)]
                              : &field_editors::fixed_any;
}
constexpr FieldEditor character_editor(int w) {
  return w >= 1 && w <= max_short_width ? field_editors::short_characters[static_cast<std::size_t>(w - 1)]
                                        : &field_editors::character_any;
}

}  // namespace floodeval::recordio
