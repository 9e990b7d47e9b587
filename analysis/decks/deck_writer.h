// Decks from tables: a study's values punched into the six card layouts
// so that a run reads back every one of them as the same single, bit for
// bit. The input is plain data (pointers and counts), so that a C
// interface can hand its own arrays over as they stand; the output is the
// deck's bytes, or the first fault, naming the case, the card and the
// field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace floodeval::analysis {

struct DeckPoint {
  float freq = 0;
  float dmg = 0;
};

// One case. `title` need not end in a NUL; trailing blanks are dropped.
struct DeckCase {
  const char* title = nullptr;
  std::size_t title_length = 0;
  const DeckPoint* points = nullptr;
  std::size_t npt = 0;
  const std::int32_t* years = nullptr;
  std::size_t nlev = 0;
  bool has_economics = false;  // wanted exactly when PVOPT is not 0
  float g = 0;
  float i = 0;
  std::int32_t n = 0;
};

enum class DeckCard : std::uint8_t { option, title, count, point, level, economic };

struct DeckFault {
  std::size_t case_number = 0;  // from 1; 0 for the option card
  DeckCard card = DeckCard::option;
  std::size_t card_number = 0;  // the point or level card, from 1; 0 for the others
  int field = -1;               // in the card's order, from 0; -1 for the card as a whole
  std::string message;          // what is wrong, naming the field: "DMG 1e+30 does not fit ..."
};

struct WrittenDeck {
  std::string bytes;  // empty when there is a fault
  std::optional<DeckFault> fault;
};

// The option card, per case the title, count, point, level and (when
// PVOPT is not 0) economic cards, and the END card; each card ends in a
// line feed and carries no trailing blanks. The first fault stops it.
WrittenDeck write_deck(std::int32_t pvopt, std::span<const DeckCase> cases);

// A deck punched case by case, as write_deck punches it (the same cards,
// the same first fault), so that no more of it need be held than a case.
class DeckPunch {
 public:
  // The option card.
  explicit DeckPunch(std::int32_t pvopt);
  // The case's cards; false at the first fault and for every case after it.
  bool add(const DeckCase& c);
  // The END card, unless there was a fault.
  void end();
  // What has been punched and not yet taken away.
  std::string& bytes() { return bytes_; }
  const std::optional<DeckFault>& fault() const { return fault_; }

 private:
  std::int32_t pvopt_ = 0;
  std::size_t cases_ = 0;
  std::string bytes_;
  std::optional<DeckFault> fault_;
};

// "case 3, point card 2: " and the fault's message ("the option card: "
// for case 0).
std::string fault_text(const DeckFault& fault);

// The card's name as the messages give it: "point card 2", "the count card".
std::string card_name(DeckCard card, std::size_t card_number);

// A text of at most `room` columns that an F field of `width` columns
// with `decimals` implied decimals reads back as v, bit for bit, always
// with a decimal point: the fewest significant digits that read back, in
// fixed form where it fits, else in the shortest exponent form:
// 1.5 -> "1.5", 0.05f -> ".05", 1000 -> "1000.", 0 -> "0.",
// 1e-40f -> "1.E-40", 1.234567e-5f -> "1.234567-5" (in 10 columns only
// without the letter). None for -0, infinities, NaNs and values whose
// exact text does not fit.
std::optional<std::string> punch_real(float v, int width, int decimals, int room);

// The text of v in an I field of `width` columns: 10 -> "10", -1 -> "-1";
// none when it needs more columns.
std::optional<std::string> punch_integer(std::int32_t v, int width);

}  // namespace floodeval::analysis
