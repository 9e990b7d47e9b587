// The pipeline as the synchronous path sees it. Without threads in the
// build there is none: both calls give nullptr.
#pragma once

#include "recordio/file_output.h"

namespace floodeval::recordio {

// The pipeline, its threads started, when the rule says it pays for
// `unit`; nullptr when it does not pay or a thread cannot be started (the
// unit then stays on the synchronous path, and no later unit tries again
// after a refusal).
// The pipeline once some unit uses it, else nullptr.
#if FLOODEVAL_THREADS
FileOutput* pipeline_for(const UnitRecord& unit, const PipelineRule& rule);
FileOutput* pipeline_in_use();
#else
inline FileOutput* pipeline_for(const UnitRecord&, const PipelineRule&) { return nullptr; }
inline FileOutput* pipeline_in_use() { return nullptr; }
#endif

}  // namespace floodeval::recordio
