// floodeval --compare OLD NEW: the archived report OLD and the report NEW
// compared (analysis/compare/report_compare.h), the listing and its
// summary on standard output.
#pragma once

#include <string>

namespace floodeval::app {

// 0 when they agree, 1 when they differ, 2 when either cannot be read or
// is no report (the reason on standard error).
int compare_command(const std::string& old_name, const std::string& new_name);

}  // namespace floodeval::app
