// floodeval --batch OUTDIR DECK...: the batch of analysis/batch/folder_batch.h
// run on as many threads as -j asks for, its progress shown on a terminal,
// its messages, each marked with its deck, and its outcome printed.
#pragma once

#include "app/options.h"

namespace floodeval::app {

// 0 when every deck ran to its stop, 1 when any did not (or the batch was
// interrupted), 2 for a usage error (a deck among the files the batch
// writes, a folder another batch is writing), found before anything is
// written.
int batch_command(const Options& options);

}  // namespace floodeval::app
