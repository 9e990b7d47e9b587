// What the Windows sources of this layer share: the record layer's small
// handle numbers stand for the standard handles (0 to 2) and for the files
// opened by name (from 3 on, the system's own handle); texts cross into
// the system as UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace floodeval::platform::windows {

// The system's handle behind one of ours; INVALID_HANDLE_VALUE for none.
HANDLE native_handle(Handle handle);

// True for a console's handle (not for the null device, which is a
// character device too).
bool is_console(HANDLE h);

// A UTF-8 text in UTF-16. A text that is not UTF-8 is taken in the
// system's code page, as other programs there would read it.
std::wstring wide(std::string_view text);

// A UTF-16 text in UTF-8.
std::string narrow(std::wstring_view text);

// The literal full path ("\\?\C:\dir\name") a name is opened through;
// empty when the name cannot be one.
std::wstring literal_path(const std::string& name);

// What a refused open means, from the system's error number.
OpenFailure classify_open_error(DWORD error);

// One of our numbers for a handle the system gave, or -1 when it cannot be
// one (the system's handle is then left open).
Handle hand_out(HANDLE h);

// The system's handle behind one of our numbers for a file, to be closed,
// or INVALID_HANDLE_VALUE when it is none.
HANDLE take_back(Handle handle);

}  // namespace floodeval::platform::windows
