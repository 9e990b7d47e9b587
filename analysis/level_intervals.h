// Which intervals each protection level leaves, as the damage computation
// counts them, and the levels that leave exactly the same ones: a level
// removes an interval whole or not at all, so two levels whose thresholds
// fall into the same interval of the curve give the same results.
#pragma once

#include <string>
#include <vector>

#include "analysis/case_data.h"

namespace floodeval::analysis {

// Interval j (from point j-1 to point j) remains under level k: its
// damage stays in RESID(k,j) whole. An interval that counts nothing (a
// BEFORE of zero) does not remain.
bool interval_remains(const CaseData& c, int k, int j);

// Level k removes every interval of the curve, by the threshold the
// damage computation stored (so for a case whose damage is computed); a
// curve of fewer than two points has none to leave.
bool removes_every_interval(const CaseData& c, int k);

// The groups of two or more of the first `levels` levels that leave the
// same intervals of the first `points` points, each group in level order;
// for a case whose damage is computed. The counts are taken as the damage
// computation takes them: a negative one is none.
std::vector<std::vector<int>> levels_sharing_intervals(const CaseData& c, int levels, int points);

// A level's exceedance frequency in percent, as a reader writes it:
// 100 years -> "1%", 200 -> "0.5%", 3 -> "33.33%".
std::string level_frequency_text(std::int32_t years);

// How the text is set: as sentences of a page ("The 100-year ... apart."),
// or as one clause of a finding ("the 100-year ...; add ... apart").
enum class TextForm { sentences, clause };

// "The 100-year and 200-year levels leave the same intervals (...)": what
// a reader is told about one group, with advice on the point to add.
std::string shared_intervals_text(const CaseData& c, const std::vector<int>& group,
                                  TextForm form = TextForm::sentences);

}  // namespace floodeval::analysis
