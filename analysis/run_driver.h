// The whole control flow of a run: the option card, then case after case
// until the END card, then the normal stop.
#pragma once

namespace floodeval::analysis {

[[noreturn]] void run();

}  // namespace floodeval::analysis
