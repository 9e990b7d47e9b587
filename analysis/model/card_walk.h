// The walk of the cards: the option card, then case after case until the
// END card, each card read into its items and each computation carried
// out in its place. The run and the deck check take this one walk, each
// with a reader of cards of its own: the run's reads each card by its
// compiled read statement and writes the report as the items are stored
// (run_driver.cpp); the check's reads each record with its columns, goes
// on past a fault where the deck can still be followed, and judges what
// the computations stored (deck_check.cpp). The readers are template
// parameters, so the run's walk holds no call it does not make.
#pragma once

#include <concepts>
#include <span>

#include "analysis/model/card_layouts.h"
#include "analysis/model/case_data.h"
#include "analysis/model/damage.h"
#include "analysis/model/economics.h"
#include "analysis/model/limits.h"
#include "analysis/model/run_observer.h"

namespace floodeval::analysis {

// The steps of a case that may end a run: a count or a life beyond its
// limit, and the faults of the two computations.
enum class WalkStep { count_limits, damage, year_limit, economics };

// Where the computations are, for a fault raised on the way.
struct WalkProgress {
  DamageStep damage;
  EconomicProgress economics;
};

// A reader of cards for the walk:
//   reader.read<card>(index, places...): the next card, `index` the point
//     or level it holds (else 0), into the places of its layout's fields;
//   reader.stored(item, index): the items are stored (run_observer.h);
//   reader.attempt(step, progress, do_step): carries out a step that may
//     end the run; false where the step did not complete and the walk
//     goes on without what it would have stored;
//   reader.economic_steps(): what the economic computation tells each
//     group of its items as they are stored (compute_economics).
// An ending raised by a read or a step goes up through the walk.
template <class Cards>
concept CardReader = requires(Cards& reader, CaseData& c, WalkProgress& at, void (*step)()) {
  reader.template read<cards::Card::level>(1, c.YEARS(1));
  reader.stored(Stored::point, 1);
  { reader.attempt(WalkStep::damage, at, step) } -> std::same_as<bool>;
  compute_economics(c, reader.economic_steps(), at.economics);
};

// Returns at the END card.
template <CardReader Cards>
void walk_cards(Cards& reader, CaseData& c) {
  using cards::Card;
  WalkProgress at;
  // R1: option card
  reader.template read<Card::option>(0, c.PVOPT);
  reader.stored(Stored::option_card, 0);
  for (;;) {
    // R2: title card
    reader.template read<Card::title>(0, std::span(c.TITLE));
    if (cards::is_end_card(c.TITLE[0])) return;
    reader.stored(Stored::title, 0);
    // R3: count card
    reader.template read<Card::count>(0, c.NPT, c.NLEV);
    reader.attempt(WalkStep::count_limits, at, [&] { check_count_limits(c.NPT, c.NLEV); });
    // R4: point cards
    for (int j = 1; j <= c.NPT; ++j) {
      reader.template read<Card::point>(j, c.FREQ(j), c.DMG(j));
      reader.stored(Stored::point, j);
    }
    // R5: level cards, each clearing its level's sums
    for (int k = 1; k <= c.NLEV; ++k) {
      reader.template read<Card::level>(k, c.YEARS(k));
      c.RESID(k, 1) = 0;
      c.SUMRESID(k) = 0;
      reader.stored(Stored::level, k);
    }
    if (reader.attempt(WalkStep::damage, at, [&] { compute_damage(c, at.damage); })) {
      reader.stored(Stored::damage, 0);
    }
    if (c.PVOPT != 0) {
      // R6: economic card
      reader.template read<Card::economic>(0, c.G, c.I, c.N);
      reader.stored(Stored::economic_card, 0);
      if (reader.attempt(WalkStep::year_limit, at, [&] { check_year_limit(c.N); })) {
        reader.attempt(WalkStep::economics, at, [&] { compute_economics(c, reader.economic_steps(), at.economics); });
      }
    }
    reader.stored(Stored::case_end, 0);
  }
}

}  // namespace floodeval::analysis
