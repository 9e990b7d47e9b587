// The deck writer. Every field is proved by reading it back the way a run
// reads it: the punched columns go through the record layer's numeric
// field reader and conversion, and the value must come back bit for bit.
#include "analysis/decks/deck_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "analysis/model/card_layouts.h"
#include "analysis/model/case_data.h"
#include "analysis/model/limits.h"
#include "analysis/decks/shortest_real.h"
#include "recordio/format_program.h"
#include "recordio/input_editing.h"
#include "runtime/library_compat.h"
#include "runtime/termination.h"

namespace floodeval::analysis {
namespace {

using recordio::FormatProgram;
using recordio::ItemKind;

// A field of a card layout, with the columns it takes.
struct CardField {
  ItemKind kind = ItemKind::integer;
  int first = 1;
  int width = 0;
  int decimals = 0;
};

// The fields of a card, repeats written out. Card layouts are fields side
// by side; a move or a literal in one would not compile here.
template <int n>
consteval std::array<CardField, n> fields_of(const FormatProgram& layout) {
  std::array<CardField, n> fields{};
  int count = 0;
  int column = 1;
  for (int i = 0; i < layout.count; ++i) {
    const auto& item = layout.items[static_cast<std::size_t>(i)];
    if (!item.is_data() || item.tab_to != 0 || item.skip_by != 0) throw "a card layout holds fields only";
    for (int r = 0; r < item.repeat; ++r) {
      if (count == n) throw "more fields than expected";
      fields[static_cast<std::size_t>(count++)] = {item.kind, column, item.width, item.decimals};
      column += item.width;
    }
  }
  if (count != n) throw "fewer fields than expected";
  return fields;
}

constexpr auto option_fields = fields_of<1>(cards::option_card);
constexpr auto title_fields = fields_of<20>(cards::title_card);
constexpr auto count_fields = fields_of<2>(cards::count_card);
constexpr auto point_fields = fields_of<2>(cards::point_card);
constexpr auto level_fields = fields_of<1>(cards::level_card);
constexpr auto economic_fields = fields_of<3>(cards::economic_card);

constexpr int title_columns = title_fields.back().first + title_fields.back().width - 1;

// One field's columns as the field reader takes them; past the text the
// record has ended.
struct FieldSource {
  std::string_view text;
  std::size_t at = 0;
  int peek() const { return at < text.size() ? static_cast<unsigned char>(text[at]) : '\n'; }
  void advance() { ++at; }
};

// The text right-justified in w columns, read as a run reads the field.
std::string_view padded(std::string_view text, int w, char (&room)[recordio::max_numeric_field_width]) {
  const std::size_t width = static_cast<std::size_t>(w);
  std::memset(room, ' ', width - text.size());
  std::memcpy(room + (width - text.size()), text.data(), text.size());
  return {room, width};
}

bool reads_back_real(std::string_view text, int w, int d, float v) {
  char room[recordio::max_numeric_field_width];
  FieldSource source{padded(text, w, room)};
  const recordio::NumericField field = recordio::read_numeric_field(source, w);
  const auto r = recordio::converted_real(field.view(), d);
  return !r.error && compat::bit_cast<std::uint32_t>(r.value) == compat::bit_cast<std::uint32_t>(v);
}

bool reads_back_integer(std::string_view text, int w, std::int32_t v) {
  char room[recordio::max_numeric_field_width];
  FieldSource source{padded(text, w, room)};
  const recordio::NumericField field = recordio::read_numeric_field(source, w);
  const auto r = recordio::converted_integer(field.view());
  return !r.error && r.value == v;
}

// digits × 10^exponent, the digits without a trailing zero.
struct Decimal {
  std::uint64_t digits = 0;
  int exponent = 0;
};

Decimal normalized(Decimal d) {
  while (d.digits != 0 && d.digits % 10 == 0) {
    d.digits /= 10;
    ++d.exponent;
  }
  return d;
}

// The digits of |v| to seventeen places, from which the decimals of
// fewer digits are rounded: a p-digit decimal rounded from them is the
// nearest one or a neighbour of it, and the nearest one and both of its
// neighbours are what is tried.
struct Expansion {
  std::array<int, 17> digits{};
  int exponent = 0;  // of the first digit

  explicit Expansion(float v) {
    char text[48];
    const auto r = compat::to_chars(text, text + sizeof text, std::fabs(static_cast<double>(v)),
                                    std::chars_format::scientific, 16);
    std::size_t k = 0;
    const char* at = text;
    for (; at < r.ptr && *at != 'e'; ++at) {
      if (*at != '.') digits[k++] = *at - '0';
    }
    std::from_chars(at + 1 + (at[1] == '+'), r.ptr, exponent);
  }

  // The p-digit decimal rounded from the digits, with an estimate of how
  // far it lies from |v|, in units of its own last digit.
  Decimal rounded(int p, double& distance) const {
    Decimal d;
    for (int k = 0; k < p; ++k) d.digits = d.digits * 10 + static_cast<std::uint64_t>(digits[static_cast<std::size_t>(k)]);
    double tail = 0;
    for (int k = 16; k >= p; --k) tail = (tail + digits[static_cast<std::size_t>(k)]) / 10;
    if (tail >= 0.5) {
      ++d.digits;
      tail = 1 - tail;
    }
    distance = tail;
    d.exponent = exponent - (p - 1);
    return d;  // p digits, trailing zeros kept: its neighbours are a unit of the p-th digit away
  }
};

// The value a decimal reads back as, whatever form it is written in: the
// conversion sees the same significant digits and the same power of ten.
bool decimal_reads_back(Decimal d, bool negative, float v) {
  char text[48];
  char* const end = text + sizeof text;
  char* at = text;
  if (negative) *at++ = '-';
  at = std::to_chars(at, end - 8, d.digits).ptr;
  *at++ = 'E';
  at = std::to_chars(at, end, d.exponent).ptr;
  const auto r = recordio::converted_real({text, static_cast<std::size_t>(at - text)}, 0);
  return !r.error && compat::bit_cast<std::uint32_t>(r.value) == compat::bit_cast<std::uint32_t>(v);
}

int decimal_digits(long long n) {
  int count = 1;
  for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++count;
  return count;
}

// The forms of one decimal, each with a point, in the order they are
// preferred: fixed ("1500.", "12.5", ".05"), then the shortest exponent
// form ("1.5E-40", ".15E-39", "15.E-41"), and last the exponent without
// its letter ("1.5-40"), which a reader takes for a subtraction and which
// is used only where nothing else fits.
enum class Form : std::uint8_t { fixed, exponent, bare_exponent };

struct Written {
  Decimal decimal;
  Form form = Form::fixed;
  int before_point = 0;  // digits before the point, in the exponent forms
  int length = 0;
};

// The text of a form; the sign is the caller's.
std::string form_text(const Written& w) {
  const std::string digits = std::to_string(w.decimal.digits);
  const int p = static_cast<int>(digits.size());
  const int q = w.decimal.exponent;
  if (w.form == Form::fixed) {
    if (q >= 0) return digits + std::string(static_cast<std::size_t>(q), '0') + ".";
    if (p + q > 0) {
      const auto k = static_cast<std::size_t>(p + q);
      return digits.substr(0, k) + "." + digits.substr(k);
    }
    return "." + std::string(static_cast<std::size_t>(-(p + q)), '0') + digits;
  }
  const auto k = static_cast<std::size_t>(w.before_point);
  const int x = q + p - w.before_point;
  std::string text = digits.substr(0, k) + "." + digits.substr(k);
  if (w.form == Form::exponent) text += 'E';
  if (w.form == Form::bare_exponent && x > 0) text += '+';
  return text + std::to_string(x);
}

struct Best {
  Written written;
  bool found = false;

  void offer(const Written& w, int room) {
    if (w.length > room) return;
    if (found && (w.form > written.form || (w.form == written.form && w.length >= written.length))) return;
    written = w;
    found = true;
  }
};

void offer_forms(Decimal d, int sign, int room, Best& best) {
  const int p = decimal_digits(static_cast<long long>(d.digits));
  const int q = d.exponent;
  const int fixed = q >= 0 ? p + q + 1 : p + q > 0 ? p + 1 : 1 - q;
  best.offer({d, Form::fixed, 0, sign + fixed}, room);
  // The point after the first digit first, as a reader expects it.
  for (int order = 0; order <= p; ++order) {
    const int k = order == 0 ? 1 : order == 1 ? 0 : order;
    if (k > p) continue;
    const int x = q + p - k;
    if (x == 0) continue;
    const int exponent = decimal_digits(x) + 1;  // the letter, or the sign of a bare exponent
    best.offer({d, Form::exponent, k, sign + p + 1 + exponent + (x < 0 ? 1 : 0)}, room);
    best.offer({d, Form::bare_exponent, k, sign + p + 1 + exponent}, room);
  }
}

// Nine significant digits always read back; fewer often do.
constexpr int max_significant_digits = 9;

std::string real_text(float v) {
  std::string text;
  append_shortest_real(text, v);
  return text;
}

std::string field_name(DeckCard card, int field) {
  static constexpr std::array<std::array<const char*, 3>, 6> names{{
      {"PVOPT"}, {"TITLE"}, {"NPT", "NLEV"}, {"FREQ", "DMG"}, {"YEARS"}, {"G", "I", "N"}}};
  return names[static_cast<std::size_t>(card)][static_cast<std::size_t>(field)];
}

std::string layout_text(const CardField& f) {
  std::string text = (f.kind == ItemKind::integer ? "I" : "F") + std::to_string(f.width);
  if (f.kind == ItemKind::fixed) text += "." + std::to_string(f.decimals);
  return text;
}

std::string columns_text(const CardField& f) {
  return "columns " + std::to_string(f.first) + "-" + std::to_string(f.first + f.width - 1) + " (" +
         layout_text(f) + ")";
}

// One case's cards, or the first fault.
class Punch {
 public:
  explicit Punch(std::string& out) : out_(out) {}

  std::optional<DeckFault> fault;

  void start(std::size_t case_number, DeckCard card, std::size_t card_number) {
    case_number_ = case_number;
    card_ = card;
    card_number_ = card_number;
  }

  void fail(int field, std::string message) {
    if (!fault) fault = DeckFault{case_number_, card_, card_number_, field, std::move(message)};
  }

  // A card of numbers, its fields right-justified. A field after the
  // first that filled its columns with a digit or a point in front would
  // run on from the one before it (to the eye, and to the deck check), so
  // it keeps its first column blank unless it begins with a sign.
  template <std::size_t n>
  void numbers(const std::array<CardField, n>& fields, const std::array<float, n>& reals,
               const std::array<std::int32_t, n>& integers) {
    std::array<std::string, n> texts;
    for (std::size_t k = 0; k < n; ++k) {
      const CardField& f = fields[k];
      const bool negative = f.kind == ItemKind::integer ? integers[k] < 0 : std::signbit(reals[k]);
      const int room = k > 0 && !negative ? f.width - 1 : f.width;
      const int field = static_cast<int>(k);
      const std::string name = field_name(card_, field);
      if (f.kind == ItemKind::integer) {
        std::optional<std::string> text = punch_integer(integers[k], room);
        if (!text) return fail(field, name + " " + std::to_string(integers[k]) + " does not fit in " + columns_text(f));
        texts[k] = std::move(*text);
        continue;
      }
      const float v = reals[k];
      if (!std::isfinite(v)) return fail(field, name + " " + real_text(v) + " is not a number a field can hold");
      if (v == 0 && std::signbit(v)) {
        return fail(field, name + " -0 cannot be punched: a field reads every zero back as +0");
      }
      std::optional<std::string> text = punch_real(v, f.width, f.decimals, room);
      if (!text) {
        // Subtle: say so when the value would fit if it could fill its field.
        const bool would_fill = room < f.width && punch_real(v, f.width, f.decimals, f.width);
        return fail(field, name + " " + real_text(v) + " has no text that fits in " + columns_text(f) +
                               (would_fill ? " with a blank column before it" : "") +
                               " and reads back as the same single");
      }
      texts[k] = std::move(*text);
    }
    for (std::size_t k = 0; k < n; ++k) {
      out_.append(static_cast<std::size_t>(fields[k].width) - texts[k].size(), ' ');
      out_ += texts[k];
    }
    out_ += '\n';
  }

  void integer_card(const CardField& f, std::int32_t v) {
    numbers<1>({f}, {0.0f}, {v});
  }

  void title(std::string_view title) {
    const std::size_t end = title.find_last_not_of(' ');
    title = title.substr(0, end == std::string_view::npos ? 0 : end + 1);
    if (title.size() > static_cast<std::size_t>(title_columns)) {
      return fail(-1, "the title has " + std::to_string(title.size()) + " columns, more than the " +
                          std::to_string(title_columns) + " of the title card");
    }
    for (char c : title) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\n' || c == '\r') return fail(-1, "the title holds a line end, which would end its card");
      if (c == '\t') {
        return fail(-1, "the title holds a tab, which a run takes as one column but a report shows as a move to the "
                        "next tab stop: write blanks");
      }
      if (byte < 32 || byte == 127) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        return fail(-1, std::string("the title holds the control character ") + hex);
      }
    }
    // The title's first word as the run reads it, blank-filled.
    recordio::Word first{' ', ' ', ' ', ' '};
    std::memcpy(first.data(), title.data(), std::min<std::size_t>(title.size(), 4));
    if (cards::is_end_card(first)) {
      return fail(-1, "the title begins with \"END \" and would be read as the END card");
    }
    out_ += title;
    out_ += '\n';
  }

 private:
  std::string& out_;
  std::size_t case_number_ = 0;
  DeckCard card_ = DeckCard::option;
  std::size_t card_number_ = 0;
};

}  // namespace

std::optional<std::string> punch_real(float v, int width, int decimals, int room) {
  if (!std::isfinite(v) || (v == 0 && std::signbit(v))) return std::nullopt;
  room = std::min(room, width);
  if (v == 0) {
    if (room < 2) return std::nullopt;
    return "0.";
  }
  const bool negative = v < 0;
  const int sign = negative ? 1 : 0;
  const float magnitude = std::fabs(v);
  // Where a decimal must lie to read back: within half a unit in the last
  // place, and a little more for the rounding on the way (to 64 bits, then
  // to a double). Decimals further off are not tried; the estimate of their
  // distance is given room to spare.
  const double half_ulp = std::max(static_cast<double>(std::nextafter(magnitude, HUGE_VALF)) - magnitude,
                                   magnitude - static_cast<double>(std::nextafter(magnitude, 0.0f))) / 2;
  const double reach = half_ulp + magnitude * 0x1p-46;
  const Expansion expansion(magnitude);
  // A unit of the p-th digit, p = 1 first.
  double unit = std::pow(10.0, expansion.exponent);
  Best best;
  // The fewest significant digits that read back, in the form preferred.
  for (int p = 1; p <= max_significant_digits; ++p, unit /= 10) {
    if (best.found && best.written.form != Form::bare_exponent) break;
    double tail = 0;
    const Decimal at = expansion.rounded(p, tail);
    // Subtle: a decimal further from v than that reads back as another
    // single, and so do both of its neighbours, further still.
    if (tail * unit > reach) continue;
    for (int step : {0, -1, 1}) {
      Decimal d = at;
      if (step < 0 && d.digits == 1) continue;
      d.digits = step < 0 ? d.digits - 1 : d.digits + static_cast<std::uint64_t>(step);
      d = normalized(d);
      if (decimal_reads_back(d, negative, v)) {
        offer_forms(d, sign, room, best);
        if (best.found && best.written.form != Form::bare_exponent) break;
      }
    }
  }
  if (!best.found) return std::nullopt;
  std::string text = (negative ? "-" : "") + form_text(best.written);
  // The chosen text itself, once more, as its field reads it.
  if (!reads_back_real(text, width, decimals, v)) return std::nullopt;
  return text;
}

std::optional<std::string> punch_integer(std::int32_t v, int width) {
  std::string text = std::to_string(v);
  if (static_cast<int>(text.size()) > width || !reads_back_integer(text, width, v)) return std::nullopt;
  return text;
}

std::string card_name(DeckCard card, std::size_t card_number) {
  switch (card) {
    case DeckCard::option: return "the option card";
    case DeckCard::title: return "the title card";
    case DeckCard::count: return "the count card";
    case DeckCard::point: return "point card " + std::to_string(card_number);
    case DeckCard::level: return "level card " + std::to_string(card_number);
    case DeckCard::economic: return "the economic card";
  }
  return "";
}

std::string fault_text(const DeckFault& fault) {
  std::string text;
  if (fault.case_number != 0) text = "case " + std::to_string(fault.case_number) + ", ";
  return text + card_name(fault.card, fault.card_number) + ": " + fault.message;
}

namespace {

void punch_case(Punch& punch, std::int32_t pvopt, std::size_t number, const DeckCase& c) {
  punch.start(number, DeckCard::title, 0);
  punch.title({c.title, c.title_length});
  punch.start(number, DeckCard::count, 0);
  // The limits are the run's; a count too large for 64 bits is beyond them too.
  const auto count = [](std::size_t n) {
    constexpr std::uint64_t most = static_cast<std::uint64_t>(INT64_MAX);
    return static_cast<std::int64_t>(std::min<std::uint64_t>(n, most));
  };
  const auto limit = count_limit_error(count(c.npt), count(c.nlev));
  if (limit == runtime::RunTimeError::too_many_points) {
    punch.fail(0, "NPT " + std::to_string(c.npt) + " is above the limit of " + std::to_string(max_points) +
                      " points");
  } else if (limit == runtime::RunTimeError::too_many_levels) {
    punch.fail(1, "NLEV " + std::to_string(c.nlev) + " is above the limit of " + std::to_string(max_levels) +
                      " levels");
  } else {
    punch.numbers<2>(count_fields, {0.0f, 0.0f},
                     {static_cast<std::int32_t>(c.npt), static_cast<std::int32_t>(c.nlev)});
  }
  for (std::size_t j = 0; j < c.npt && !punch.fault; ++j) {
    punch.start(number, DeckCard::point, j + 1);
    punch.numbers<2>(point_fields, {c.points[j].freq, c.points[j].dmg}, {0, 0});
  }
  for (std::size_t k = 0; k < c.nlev && !punch.fault; ++k) {
    punch.start(number, DeckCard::level, k + 1);
    punch.integer_card(level_fields[0], c.years[k]);
  }
  if (punch.fault) return;
  punch.start(number, DeckCard::economic, 0);
  if (pvopt == 0 && c.has_economics) {
    punch.fail(-1, "PVOPT is 0, so no case reads an economic card: leave out G, I and N, or set PVOPT");
  } else if (pvopt != 0 && !c.has_economics) {
    punch.fail(-1, "PVOPT is " + std::to_string(pvopt) + ", so every case needs its economic card (G, I and N)");
  } else if (pvopt != 0 && year_limit_error(c.n)) {
    punch.fail(2, "N " + std::to_string(c.n) + " is above the limit of " + std::to_string(max_years) + " years");
  } else if (pvopt != 0) {
    punch.numbers<3>(economic_fields, {c.g, c.i, 0.0f}, {0, 0, c.n});
  }
}

}  // namespace

// Each value's text is found and read back by the run's modes, not the
// caller's.
DeckPunch::DeckPunch(std::int32_t pvopt) : pvopt_(pvopt) {
  const runtime::ArithmeticScope arithmetic;
  Punch punch(bytes_);
  punch.start(0, DeckCard::option, 0);
  punch.integer_card(option_fields[0], pvopt);
  fault_ = std::move(punch.fault);
}

bool DeckPunch::add(const DeckCase& c) {
  if (fault_) return false;
  const runtime::ArithmeticScope arithmetic;
  const std::size_t size = bytes_.size();
  Punch punch(bytes_);
  punch_case(punch, pvopt_, ++cases_, c);
  if (!punch.fault) return true;
  // A case's cards are written whole or not at all.
  bytes_.resize(size);
  fault_ = std::move(punch.fault);
  return false;
}

void DeckPunch::end() {
  if (!fault_) bytes_ += "END\n";
}

WrittenDeck write_deck(std::int32_t pvopt, std::span<const DeckCase> cases) {
  DeckPunch punch(pvopt);
  for (const DeckCase& c : cases) {
    if (!punch.add(c)) break;
  }
  punch.end();
  if (punch.fault()) return {{}, punch.fault()};
  return {std::move(punch.bytes()), std::nullopt};
}

}  // namespace floodeval::analysis
