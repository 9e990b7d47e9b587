// The stand-ins for library calls some targets lack. The table holds the
// library's own texts and runs on every target; where the library has the
// calls, the fallbacks are also held against it over many values.
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "runtime/library_compat.h"

namespace floodeval::compat {
namespace {

template <class T>
std::string text_of(T value, std::to_chars_result (*convert)(char*, char*, T)) {
  char buffer[512];
  const auto [end, error] = convert(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(error, std::errc{}) << value;
  return std::string(buffer, end);
}

std::to_chars_result fallback_float(char* a, char* b, float v) { return fallback::to_chars(a, b, v); }
std::to_chars_result fallback_double(char* a, char* b, double v) { return fallback::to_chars(a, b, v); }
std::to_chars_result in_use_float(char* a, char* b, float v) { return compat::to_chars(a, b, v); }
std::to_chars_result in_use_double(char* a, char* b, double v) { return compat::to_chars(a, b, v); }

TEST(LibraryCompat, BitCastKeepsTheBits) {
  EXPECT_EQ(bit_cast<std::uint32_t>(1.0f), 0x3F800000u);
  EXPECT_EQ(bit_cast<float>(0x3C23D70Au), 0.01f);
  EXPECT_EQ(bit_cast<std::uint64_t>(-2.0), 0xC000000000000000u);
}

TEST(LibraryCompat, ShortestTextsOfSingles) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {0.1f, "0.1"},
      {-1.5f, "-1.5"},
      {0.01f, "0.01"},
      {0.001f, "0.001"},
      {1e-5f, "1e-05"},       // scientific is shorter than 0.00001
      {123456790.0f, "123456792"},  // a whole number shows its exact value
      {1.2345678e20f, "1.2345678e+20"},
      {3e38f, "3e+38"},
      {FLT_MAX, "3.4028235e+38"},
      {FLT_MIN, "1.1754944e-38"},
      {FLT_TRUE_MIN, "1e-45"},
      {16777216.0f, "16777216"},
      {1234.5678f, "1234.5677"},
      {0x1p-96f, "1.2621775e-29"},  // below a power of two the neighbours lie closer
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(c.value, fallback_float), c.text);
    EXPECT_EQ(text_of(c.value, in_use_float), c.text);
  }
}

TEST(LibraryCompat, ShortestTextsOfDoubles) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456789012345680000.0, "123456789012345683968"},
      {1e23, "1e+23"},
      {5e-324, "5e-324"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {static_cast<double>(0.01f), "0.009999999776482582"},
      {9007199254740993.0, "9007199254740992"},
      {std::ldexp(1.0, -1074 + 52), "2.2250738585072014e-308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(c.value, fallback_double), c.text);
    EXPECT_EQ(text_of(c.value, in_use_double), c.text);
  }
}

TEST(LibraryCompat, ScientificWithPrecisionIsExact) {
  char buffer[200];
  // 0.01f exactly, to 40 digits after the point.
  const auto r = compat::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(0.01f),
                                  std::chars_format::scientific, 40);
  ASSERT_EQ(r.ec, std::errc{});
  EXPECT_EQ(std::string(buffer, r.ptr), "9.9999997764825820922851562500000000000000e-03");
  // Ties go to even.
  const auto t = compat::to_chars(buffer, buffer + sizeof buffer, 2.5, std::chars_format::scientific, 0);
  EXPECT_EQ(std::string(buffer, t.ptr), "2e+00");
  // Short of room: nothing counts.
  const auto short_of_room =
      compat::to_chars(buffer, buffer + 4, 1.25, std::chars_format::scientific, 3);
  EXPECT_EQ(short_of_room.ec, std::errc::value_too_large);
}

#ifndef FLOODEVAL_LACKS_FLOAT_TO_CHARS
// Against the library: the powers of two (where the neighbours below lie
// closer than those above), the subnormals' edge and many random values.
TEST(LibraryCompat, FallbackGivesTheLibrarysDigits) {
  auto same_float = [](float v) {
    char a[64];
    char b[64];
    const auto x = std::to_chars(a, a + sizeof a, v);
    const auto y = fallback::to_chars(b, b + sizeof b, v);
    ASSERT_EQ(std::string(a, x.ptr), std::string(b, y.ptr)) << std::hexfloat << v;
  };
  for (int e = -149; e <= 127; ++e) {
    const float p = std::ldexp(1.0f, e);
    same_float(p);
    same_float(std::nextafter(p, 0.0f));
    same_float(std::nextafter(p, INFINITY));
  }
  std::mt19937 random(20261220);
  for (int i = 0; i < 100000; ++i) {
    float f;
    do {
      f = bit_cast<float>(static_cast<std::uint32_t>(random()));
    } while (!std::isfinite(f));
    same_float(f);
  }
}

// The double stand-in reads digits through the C library's printf and
// strtod, which Windows' C runtime does not round exactly; the stand-in
// serves only where the library has no to_chars, and that is never
// Windows.
#ifndef _WIN32
TEST(LibraryCompat, FallbackGivesTheLibrarysDigitsForDoubles) {
  auto same_double = [](double v) {
    char a[400];
    char b[400];
    const auto x = std::to_chars(a, a + sizeof a, v);
    const auto y = fallback::to_chars(b, b + sizeof b, v);
    ASSERT_EQ(std::string(a, x.ptr), std::string(b, y.ptr)) << std::hexfloat << v;
    const auto p = std::to_chars(a, a + sizeof a, v, std::chars_format::scientific, 120);
    const auto q = fallback::to_chars(b, b + sizeof b, v, std::chars_format::scientific, 120);
    ASSERT_EQ(std::string(a, p.ptr), std::string(b, q.ptr)) << std::hexfloat << v;
  };
  for (int e = -1074; e <= 1023; e += 7) same_double(std::ldexp(1.0, e));
  std::mt19937_64 random64(20261220);
  for (int i = 0; i < 20000; ++i) {
    double d;
    do {
      d = bit_cast<double>(static_cast<std::uint64_t>(random64()));
    } while (!std::isfinite(d));
    same_double(d);
  }
}
#endif
#endif

// A double from its text, as the library's general format reads it: how
// far the number goes, the errors, and the value left alone on one.
TEST(LibraryCompat, DoublesReadFromTheirTexts) {
  struct Case {
    const char* text;
    std::size_t used;
    std::errc error;
    double value;  // 7 where it is left alone
  };
  const std::errc none{};
  const Case cases[] = {
      {"0.1", 3, none, 0.1},
      {"-2.5e3", 6, none, -2500.0},
      {"12.", 3, none, 12.0},
      {".5", 2, none, 0.5},
      {"1e", 1, none, 1.0},
      {"1e+", 1, none, 1.0},
      {"1.5x", 3, none, 1.5},
      {"3E-2,", 4, none, 0.03},
      {"1.7976931348623157e308", 22, none, DBL_MAX},
      {"inf", 3, none, std::numeric_limits<double>::infinity()},
      {"-Infinity", 9, none, -std::numeric_limits<double>::infinity()},
      {"1e999", 5, std::errc::result_out_of_range, 7},
      {"", 0, std::errc::invalid_argument, 7},
      {"-", 0, std::errc::invalid_argument, 7},
      {".", 0, std::errc::invalid_argument, 7},
      {"+1", 0, std::errc::invalid_argument, 7},
      {" 1", 0, std::errc::invalid_argument, 7},
  };
  for (auto read : {&fallback::from_chars, &compat::from_chars}) {
    for (const Case& c : cases) {
      const std::size_t size = std::char_traits<char>::length(c.text);
      double v = 7;
      const auto r = read(c.text, c.text + size, v);
      EXPECT_EQ(static_cast<std::size_t>(r.ptr - c.text), c.used) << c.text;
      EXPECT_EQ(r.ec, c.error) << c.text;
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

#if !defined(FLOODEVAL_LACKS_FLOAT_FROM_CHARS) && !defined(_WIN32)
TEST(LibraryCompat, FallbackReadsDoublesAsTheLibraryDoes) {
  std::mt19937_64 random64(20270103);
  for (int i = 0; i < 20000; ++i) {
    double d;
    do {
      d = bit_cast<double>(static_cast<std::uint64_t>(random64()));
    } while (!std::isfinite(d) || (d != 0 && std::fabs(d) < DBL_MIN));
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, d, std::chars_format::scientific, 16).ptr;
    double a = 0, b = 0;
    const auto x = std::from_chars(text, end, a);
    const auto y = fallback::from_chars(text, end, b);
    ASSERT_EQ(x.ptr, y.ptr) << text;
    ASSERT_EQ(x.ec, y.ec) << text;
    ASSERT_EQ(bit_cast<std::uint64_t>(a), bit_cast<std::uint64_t>(b)) << text;
  }
}
#endif

}  // namespace
}  // namespace floodeval::compat
