/*
 * Turns a deck's cases into a stream of byte records and turns such a stream back into calls on a
 * workbook target. The export side appends one deck record, then a record per case, to `out_`. The
 * reader side takes the stream in pieces cut anywhere, rebuilds each case in a one-case table and
 * passes a view of it on. Records hold raw values with no field names or types, so `write_case`
 * and `unpack` must list the same fields in the same order and widths.
 */
#include "analysis/exports/workbook_rows.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace floodeval::analysis {
namespace {

// A record: its kind, the size of what follows, and that.
constexpr char deck_record = 'D';
constexpr char case_record = 'C';
constexpr std::size_t record_head = 1 + sizeof(std::uint32_t);

template <class T>
void pack(std::string& out, const T& v) {
  // The bytes are copied as they lie in memory, so both ends need the same type layout and byte
  // order.
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A deck named "abc" takes 8 bytes: the kind, four bytes holding 3, then the name.
void put_record(std::string& out, char kind, std::string_view body) {
  out.push_back(kind);
  pack(out, static_cast<std::uint32_t>(body.size()));
  out.append(body);
}

// Reads the values back in the order they were packed; past the end,
// `short_` is set and zeros are given.
class Unpacker {
 public:
  explicit Unpacker(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  T take() {
    T v{};
    if (bytes_.size() < sizeof v) {
      short_ = true;
      return v;
    }
    // A value may start at any offset in the record, so it is copied out rather than read through
    // a cast pointer.
    std::memcpy(&v, bytes_.data(), sizeof v);
    bytes_.remove_prefix(sizeof v);
    return v;
  }
  std::string_view text(std::size_t size) {
    if (bytes_.size() < size) {
      short_ = true;
      return {};
    }
    const std::string_view t = bytes_.substr(0, size);
    bytes_.remove_prefix(size);
    return t;
  }
  // True when the record held just what was asked for: missing bytes and leftover bytes both fail.
  bool exact() const { return !short_ && bytes_.empty(); }

 private:
  std::string_view bytes_;
  bool short_ = false;
};

}  // namespace

void WorkbookRowsExport::begin(const RunHeader&) { put_record(out_, deck_record, deck_); }

void WorkbookRowsExport::write_case(const CaseView& c) {
  const CaseProgress& p = c.progress();
  std::string body;
  // Progress goes first because its counts and economic flag tell the reader how much follows.
  pack(body, p);
  const std::string_view title = c.title();
  pack(body, static_cast<std::uint32_t>(title.size()));
  body.append(title);
  pack(body, c.SUMBEFORE());
  for (int j = 1; j <= c.points(); ++j) {
    for (const float v : {c.FREQ(j), c.DMG(j), c.AVGDMG(j), c.DISFREQ(j), c.BEFORE(j)}) pack(body, v);
  }
  for (int k = 1; k <= c.levels(); ++k) {
    // The accessor's return type sets the width written; the reader expects 32 bits here.
    pack(body, c.YEARS(k));
    for (const float v : {c.SUMRESID(k), c.REDPV(k), c.REDTV(k)}) pack(body, v);
  }
  if (p.economic_card) {
    pack(body, c.G());
    pack(body, c.I());
    pack(body, c.N());
    for (const float v : {c.CRF(), c.SUMRATIO(), c.ALPHA()}) pack(body, v);
  }
  for (int n = 1; n <= p.years; ++n) {
    for (const float v : {c.GROW(n), c.DISC(n), c.RATIO(n)}) pack(body, v);
  }
  put_record(out_, case_record, body);
}

void WorkbookRowsExport::end(int, std::string_view) {}

void WorkbookRowsReader::put(std::string_view bytes) {
  if (broken_) return;
  held_.append(bytes);
  std::size_t at = 0;
  while (held_.size() - at >= record_head) {
    std::uint32_t size = 0;
    std::memcpy(&size, held_.data() + at + 1, sizeof size);
    // An unfinished record waits for more bytes: if the 8 bytes of deck "abc" come as 6 and 2, the
    // first call finds 1 body byte of 3 and stops.
    if (held_.size() - at - record_head < size) break;
    // The view points into `held_`, which must stay unchanged until `unpack` returns; used bytes
    // are therefore erased after the loop.
    unpack(held_[at], std::string_view(held_).substr(at + record_head, size));
    at += record_head + size;
    if (broken_) return;
  }
  held_.erase(0, at);
}

// A case's rows go into a table of one case, whose view the target reads.
void WorkbookRowsReader::unpack(char kind, std::string_view record) {
  if (kind == deck_record) {
    target_.begin_deck(record);
    return;
  }
  if (kind != case_record) {
    broken_ = true;
    return;
  }
  RunTables& t = one_case_;
  t.clear();
  Unpacker in(record);
  const auto p = in.take<CaseProgress>();
  t.cases.case_number.push_back(p.number);
  t.cases.title.push_back(in.text(in.take<std::uint32_t>()));
  t.cases.sumbefore.push_back(in.take<float>());
  t.cases.progress.push_back(p);
  for (int j = 1; j <= p.points; ++j) {
    // Values are interleaved point by point, so three points take 60 bytes, not five separate
    // runs.
    for (Column<float>* column : {&t.points.freq, &t.points.dmg, &t.points.avgdmg, &t.points.disfreq, &t.points.before}) {
      column->push_back(in.take<float>());
    }
  }
  for (int k = 1; k <= p.levels; ++k) {
    t.levels.years.push_back(in.take<std::int32_t>());
    for (Column<float>* column : {&t.levels.sumresid, &t.levels.redpv, &t.levels.redtv}) column->push_back(in.take<float>());
  }
  if (p.economic_card) {
    t.economics.g.push_back(in.take<float>());
    t.economics.i.push_back(in.take<float>());
    t.economics.n.push_back(in.take<std::int32_t>());
    for (Column<float>* column : {&t.economics.crf, &t.economics.sumratio, &t.economics.alpha}) {
      column->push_back(in.take<float>());
    }
  }
  for (int n = 1; n <= p.years; ++n) {
    for (Column<float>* column : {&t.years.grow, &t.years.disc, &t.years.ratio}) column->push_back(in.take<float>());
  }
  // Checked before the target is called, so a record of the wrong length adds no case.
  if (!in.exact()) {
    broken_ = true;
    return;
  }
  target_.write_case(CaseView(t, CaseRows{}));
}

}  // namespace floodeval::analysis
