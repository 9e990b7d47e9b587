/*
 * Turns raw text and numbers into the pieces the export writers put in their files. Text from
 * outside goes through as_utf8() first, which leaves nothing but well-formed UTF-8, and then
 * through the quoting of the file kind. The JSON and HTML functions look at single ASCII
 * characters and pass bytes from 0x80 on unchanged, so they rely on that first step. Numbers need
 * no quoting and are appended directly.
 */
#include "analysis/exports/export_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "analysis/decks/shortest_real.h"

namespace floodeval::analysis {
namespace {

// U+FFFD takes three bytes, so text with replaced bytes can outgrow the room as_utf8() reserves.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at`, 0 when none.
std::size_t sequence_length(std::string_view s, std::size_t at) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(at);
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    // The narrower second byte refuses overlong forms: E0 80 80 would be a second spelling of
    // U+0000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;
    // F4 90 would begin a character above U+10FFFF, the last one there is.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed; the test must come before the
  // later bytes are read.
  if (at + n > s.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
  }
  // U+0080 to U+009F are control characters as well.
  if (lead == 0xC2 && byte(at + 1) <= 0x9F) return 0;
  return n;
}

}  // namespace

std::string as_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    unsigned char b = static_cast<unsigned char>(bytes[at]);
    if (b < 0x80) {
      bool control = (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F;
      if (control) {
        out += replacement;
      } else {
        out += static_cast<char>(b);
      }
      ++at;
      continue;
    }
    std::size_t n = sequence_length(bytes, at);
    if (n == 0) {
      out += replacement;
      // Only the one byte is passed over, so what follows gets its own chance: E2 82 41 gives two
      // replacements and then "A".
      ++at;
    } else {
      out.append(bytes.substr(at, n));
      at += n;
    }
  }
  return out;
}

void put_json_string(Cursor& out, std::string_view utf8) {
  out.put('"');
  for (char ch : utf8) {
    switch (ch) {
      case '"': out.put("\\\""); break;
      case '\\': out.put("\\\\"); break;
      case '\n': out.put("\\n"); break;
      case '\t': out.put("\\t"); break;
      default:
        // Where char is signed, bytes from 0x80 on are negative; without the cast they would be
        // taken for control characters.
        if (static_cast<unsigned char>(ch) < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out.put("\\u00");
          out.put(hex[static_cast<unsigned char>(ch) >> 4]);
          out.put(hex[static_cast<unsigned char>(ch) & 15]);
        } else {
          out.put(ch);
        }
    }
  }
  out.put('"');
}

void append_json_string(std::string& out, std::string_view utf8) {
  // Six bytes at most for each byte, and the quotes.
  std::string room(6 * utf8.size() + 2, '\0');
  Cursor c{room.data()};
  put_json_string(c, utf8);
  out.append(room.data(), static_cast<std::size_t>(c.at - room.data()));
}

void append_html_escaped(std::string& out, std::string_view utf8) {
  for (char ch : utf8) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += ch;
    }
  }
}

void append_real(std::string& out, float v, std::string_view none) {
  if (!std::isfinite(v)) {
    out += none;
    return;
  }
  append_shortest_real(out, v);
}

void append_integer(std::string& out, long long v) {
  // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
  // of room and ec is not looked at.
  char text[24];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  out.append(text, static_cast<std::size_t>(end - text));
}

}  // namespace floodeval::analysis
