// What a run's standard error tells about its deck.
#pragma once

#include <string>
#include <string_view>

namespace floodeval::testing_files {

// The number of the first report that is the deck's own: a field (F61nn,
// F63nn), the end of the deck (F6501 while reading it), a limit (F68nn)
// or the arithmetic (M6nnn); empty when there is none.
inline std::string deck_error_number(std::string_view stderr_text) {
  constexpr std::string_view banner = "run-time error ";
  for (std::size_t at = stderr_text.find(banner); at != std::string_view::npos;
       at = stderr_text.find(banner, at + 1)) {
    const std::string_view number = stderr_text.substr(at + banner.size(), 5);
    const std::string_view after = stderr_text.substr(at + banner.size() + number.size());
    if (number.starts_with("F61") || number.starts_with("F63") || number.starts_with("F68") ||
        number.starts_with("M6") || (number == "F6501" && after.starts_with(": READ(deck"))) {
      return std::string(number);
    }
  }
  return "";
}

}  // namespace floodeval::testing_files
