// Every data item of a run, named as the report names them. Arrays are
// 1-based, as the computations are written; capacities are the design's:
// 15 points, 5 protection levels, 80 years.
#pragma once

#include <array>
#include <cstdint>

#include "recordio/transfer_list.h"

namespace floodeval::analysis {

using recordio::Word;

inline constexpr int max_points = 15;
inline constexpr int max_levels = 5;
inline constexpr int max_years = 80;

template <class T, int Capacity>
class OneBased {
 public:
  T& operator()(int i) { return items_[static_cast<std::size_t>(i - 1)]; }
  const T& operator()(int i) const { return items_[static_cast<std::size_t>(i - 1)]; }
  // The first element of a run starting at element 1.
  T* first() { return items_.data(); }
  const T* first() const { return items_.data(); }

 private:
  std::array<T, Capacity> items_{};
};

struct CaseData {
  std::int32_t PVOPT = 0;

  std::array<Word, 20> TITLE{};
  std::int32_t NPT = 0;
  std::int32_t NLEV = 0;
  OneBased<float, max_points> FREQ;
  OneBased<float, 20> DMG;
  OneBased<float, 20> AVGDMG;
  OneBased<float, 20> DISFREQ;
  OneBased<float, 20> BEFORE;
  float SUMBEFORE = 0;
  OneBased<std::int32_t, max_levels> YEARS;
  // THRESH(K): the threshold of level K, stored anew with each interval
  // (it depends on K alone); set only in a case of two points or more.
  OneBased<float, max_levels> THRESH;
  OneBased<float, max_levels> SUMRESID;
  OneBased<float, max_levels> REDPV;

  float G = 0;
  float I = 0;
  std::int32_t N = 0;
  float CRF = 0;
  OneBased<float, max_years> GROW;
  OneBased<float, max_years> DISC;
  OneBased<float, max_years> RATIO;
  float SUMRATIO = 0;
  float ALPHA = 0;
  OneBased<float, max_levels> REDTV;

  // RESID(K,J): K, the level, varies fastest, so that the levels of one
  // interval are a run of consecutive elements.
  float& RESID(int k, int j) { return resid_[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(k - 1)]; }
  const float* RESID_run(int j) const { return resid_[static_cast<std::size_t>(j - 1)].data(); }

  // A run (1..NLEV) has NLEV elements, none when NLEV is below 1.
  std::int32_t level_count() const { return NLEV > 0 ? NLEV : 0; }

 private:
  std::array<std::array<float, max_levels>, max_points> resid_{};
};

}  // namespace floodeval::analysis
