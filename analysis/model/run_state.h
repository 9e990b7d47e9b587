// The state of one run, as the driver and the computations see it: the
// unit table, the case data, and whoever follows the stored items.
#pragma once

#include "analysis/model/case_data.h"
#include "analysis/model/run_observer.h"
#include "recordio/unit_table.h"

namespace floodeval::analysis {

inline constexpr int input_unit = 1;
inline constexpr int report_unit = 2;

struct RunState {
  recordio::UnitTable& units;
  CaseData c{};
  RunObserver* observer = nullptr;

  void note(Stored item, int index = 0) {
    if (observer != nullptr) [[unlikely]] observer->stored(c, item, index);
  }
};

}  // namespace floodeval::analysis
