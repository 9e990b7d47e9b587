// What the run driver has stored so far, told to whoever follows the run
// (the exports). Nobody follows an ordinary run: then every notice is one
// test of a pointer that is null (RunState::note).
#pragma once

#include "analysis/model/case_data.h"

namespace floodeval::analysis {

// The items a notice stands for, in the order a case stores them. `index`
// is the point, level or year just stored; 0 for the others.
enum class Stored {
  option_card,    // PVOPT, and the deck's unit is connected
  title,          // TITLE of a case (not the END card)
  point,          // FREQ(index), DMG(index)
  level,          // YEARS(index)
  damage,         // every item of the damage computation
  economic_card,  // G, I, N
  crf,            // CRF
  year,           // GROW, DISC, RATIO of year index, and SUMRATIO so far
  ratio_sum,      // SUMRATIO complete
  alpha,          // ALPHA
  total_value,    // REDTV(1..NLEV)
  case_end,       // the case's last write statement has been issued
};

class RunObserver {
 public:
  virtual void stored(const CaseData& c, Stored item, int index) = 0;

 protected:
  ~RunObserver() = default;
};

}  // namespace floodeval::analysis
