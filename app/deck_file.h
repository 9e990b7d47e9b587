// A deck read by the program itself, apart from a run: block by block
// from its file, as a unit reads it.
#pragma once

#include "platform/read_only_file.h"
#include "recordio/unit_table.h"

namespace floodeval::app {

class DeckFile final : public recordio::DeckReader {
 public:
  explicit DeckFile(platform::ReadOnlyFile& file) : file_(file) {}
  platform::ReadResult read(char* buffer, std::size_t size) override { return file_.read(buffer, size); }

 private:
  platform::ReadOnlyFile& file_;
};

}  // namespace floodeval::app
