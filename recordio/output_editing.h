// Output editing of the three field kinds. Each editor writes exactly w
// characters to `out`: right-justified text, or w asterisks when the text
// does not fit.
#pragma once

#include <cstdint>

namespace floodeval::recordio {

// I5: 0 -> "    0", -12 -> "  -12", 123456 -> "*****".
void edit_integer(std::int32_t v, int w, char* out);
// The same field digit by digit: the route of fields wider than 16
// columns or of 8 digits and more.
void edit_integer_digits(std::int32_t v, int w, char* out);

// F9.4: 0.5 -> "    .5000", -0.00004 -> "    .0000", 10000 -> "*********";
// F5.0: 0.3 -> "   0.". The first 16 digits of the exact value rounded half
// up, then at most 7 significant digits rounded half up.
void edit_fixed(float v, int w, int d, char* out);
// The same field laid out digit by digit from the value in units of its
// last decimal (fixed_units.h): the route of fields wider than 16
// columns, with more than 7 decimals, or of values from 10^7 units on.
void edit_fixed_units(float v, int w, int d, char* out);
// The same field laid out from the digit string of decimal_form: the
// route of fields wider than 19 columns or with more than 11 decimals.
void edit_fixed_general(float v, int w, int d, char* out);

// An element of n bytes in w columns: right-justified when w ≥ n, its first
// w bytes otherwise.
void edit_character(const char* bytes, int n, int w, char* out);

}  // namespace floodeval::recordio
