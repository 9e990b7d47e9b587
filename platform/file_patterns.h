// Names from a pattern and from a folder, for a command line that names
// many decks where no shell expands "*" and "?" (a Windows console), and
// the folder a batch writes to and what it takes away there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace floodeval::platform {

// True when the text holds "*" or "?".
inline bool is_pattern(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The existing names the pattern matches, "*" standing for any run of
// characters and "?" for one, in the folder part as in the last; sorted
// byte by byte, each with the folder part as the pattern gave it. Empty
// when nothing matches. Names beginning with "." are matched only by a
// pattern that begins with "." there.
std::vector<std::string> expand_pattern(const std::string& pattern);

// The names (without the folder) of what is in the folder, "." and ".."
// left out, sorted byte by byte; none when the folder cannot be read.
std::optional<std::vector<std::string>> folder_names(const std::string& folder);

// Makes the folder, and none of its parents, unless it is there already.
// False, with the system's reason, when it is not a folder afterwards.
bool make_folder(const std::string& folder, std::string& reason);

// Removes a file, when it is there; false when it stays.
bool remove_file(const std::string& name);

}  // namespace floodeval::platform
