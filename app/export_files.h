// The export options (--json, --csv, --html): their files are opened and
// held before the run starts, follow it as the driver stores each item, and
// are completed by the last exit handler of the run end, whatever the
// ending.
#pragma once

#include <string>

#include "app/options.h"

namespace floodeval::app {

// Nothing to do when no export is asked for. Otherwise opens the files
// and sets the run up to feed them; must come after the start-up (whose
// failures end the program without exit handlers) and before the record
// layer registers its own exit handler, so that the exports are completed
// after the report's last record is out. Returns the text of a usage error
// (without a line end) when a file cannot be used: it cannot be created,
// another run holds it, or it would take the place of a file the run reads
// or writes; every file is then as it was. Empty on success.
std::string set_up_exports(const Options& options);

}  // namespace floodeval::app
