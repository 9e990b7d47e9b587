// Plain files written from start to end, as the exports are: created, or
// emptied when they exist, written in order and closed. Nothing of the
// record layer's rules (devices, cuts, sharing) applies to them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace floodeval::platform {

// -1 when the file cannot be created or emptied for writing.
Handle create_plain_file(const std::string& name);

// Writes every byte, going on after short writes; false when the
// operating system refused the rest.
bool write_plain(Handle handle, const char* bytes, std::size_t size);

// False when the operating system reports that the file's data could not
// be put away.
bool close_plain(Handle handle);

}  // namespace floodeval::platform
