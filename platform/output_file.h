// The files the program writes of its own, apart from a run's units.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace floodeval::platform {

// The name a file of the program's own is written under until it is
// complete: beside the file it will replace (links followed), the name
// with ".partial" after it.
std::string partial_name(const std::string& name);

// A file of the program's own (a batch's tables, a comparison, a written
// deck), written piece by piece and whole: an ordinary file is written
// under its partial name and takes the place of the old one only at a
// close after which nothing was lost, with the old one's permissions. A
// failure anywhere leaves the old file as it was. A device, a pipe or
// another special file is written straight into.
class OutputFile {
 public:
  enum class Opened { ready, refused, in_use };

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Left without a close, it is abandoned.
  ~OutputFile();

  // Refused when the file may not be written or its folder is missing;
  // in_use when another run is writing it.
  Opened create(std::string name);
  void put(std::string_view text);
  // Text was lost on the way here: the close keeps the old file.
  void fail() { failed_ = true; }
  // False when any of the text was lost; the old file is then as it was.
  bool close();
  // Closes without putting anything in the old file's place.
  void abandon();
  const std::string& name() const { return name_; }
  // Written straight into (a device, a pipe): what is put cannot be taken back.
  bool straight() const { return partial_.empty(); }

 private:
  std::string name_;
  std::string target_;   // the file replaced, links followed
  std::string partial_;  // empty when written straight into
  Handle handle_ = -1;
  bool failed_ = false;
};

}  // namespace floodeval::platform
