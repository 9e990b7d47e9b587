#include "analysis/batch/folder_batch.h"

#include <gtest/gtest.h>

namespace floodeval::analysis {
namespace {

// A deck's outputs are named after the last part of its name, without
// its last extension; both separators count on every system.
TEST(DeckStem, IsTheNameWithoutFolderAndLastExtension) {
  EXPECT_EQ(deck_stem("mill.dat"), "mill");
  EXPECT_EQ(deck_stem("decks/mill.dat"), "mill");
  EXPECT_EQ(deck_stem("decks\\mill.dat"), "mill");
  EXPECT_EQ(deck_stem("a.b/mill"), "mill");
  EXPECT_EQ(deck_stem("mill.1990.dat"), "mill.1990");
  EXPECT_EQ(deck_stem(".profile"), ".profile");
  EXPECT_EQ(deck_stem("decks/"), "");
}

}  // namespace
}  // namespace floodeval::analysis
