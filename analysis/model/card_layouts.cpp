/*
 * Renders the card layouts as one JSON text, taking columns and edit descriptors from the compiled
 * formats themselves, so a changed format changes the text with it. Within a card, each field
 * advances a shared column position in layout order.
 */
#include "analysis/model/card_layouts.h"

#include "analysis/model/case_data.h"

namespace floodeval::analysis::cards {
namespace {

// A field of `repeat` items of the edit descriptor of `item`, from column
// `column` (from 0) on.
void field(std::string& out, std::string_view name, int& column, const recordio::FormatItem& item, int repeat) {
  const int width = item.width * repeat;
  const bool integer = item.kind == recordio::ItemKind::integer;
  const bool real = item.kind == recordio::ItemKind::fixed;
  std::string edit = repeat > 1 ? std::to_string(repeat) : "";
  edit += integer ? 'I' : real ? 'F' : 'A';
  edit += std::to_string(item.width);
  if (real) edit += "." + std::to_string(item.decimals);
  // Names go in unescaped, so they must hold no quote or backslash. The column counts from 0 and
  // the output from 1: 20A4 at column 0 gives first 1, last 80.
  out += "{\"name\":\"" + std::string(name) + "\",\"first\":" + std::to_string(column + 1) +
         ",\"last\":" + std::to_string(column + width) + ",\"edit\":\"" + edit + "\",\"kind\":\"" +
         (integer ? "integer" : real ? "real" : "text") + "\"}";
  column += width;
}

// A card's fields in order, each value of its layout one field with its
// name; the title card's words, which have none, are one field.
template <Card card>
void card_fields(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":[";
  const recordio::FormatProgram& program = Layout<card>::program;
  constexpr auto& names = Layout<card>::fields;
  int column = 0;
  std::size_t n = 0;
  for (int i = 0; i < program.count; ++i) {
    const recordio::FormatItem& item = program.items[static_cast<std::size_t>(i)];
    if (!item.is_data()) continue;
    if (names.empty()) {
      field(out, "TITLE", column, item, item.repeat);
      continue;
    }
    for (int r = 0; r < item.repeat && n < names.size(); ++r, ++n) {
      if (n > 0) out += ',';
      field(out, names[n], column, item, 1);
    }
  }
  out += ']';
}

std::string make_json() {
  std::string out = "{\"end_title\":\"" + std::string(end_title) + "\",\"limits\":{\"points\":" +
                    std::to_string(max_points) + ",\"levels\":" + std::to_string(max_levels) +
                    ",\"years\":" + std::to_string(max_years) + "},\"cards\":{";
  // The card is a template argument, so a new card needs its own call and comma here.
  card_fields<Card::option>(out, "option");
  out += ',';
  card_fields<Card::title>(out, "title");
  out += ',';
  card_fields<Card::count>(out, "count");
  out += ',';
  card_fields<Card::point>(out, "point");
  out += ',';
  card_fields<Card::level>(out, "level");
  out += ',';
  card_fields<Card::economic>(out, "economic");
  out += "}}";
  return out;
}

}  // namespace

const std::string& layouts_json() {
  // Built on the first call and kept, so the returned reference stays valid between calls.
  static const std::string json = make_json();
  return json;
}

}  // namespace floodeval::analysis::cards
