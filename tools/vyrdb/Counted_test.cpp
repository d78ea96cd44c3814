/*
 * Checks that Counted gives the singular noun only for a count of 1, and the plural for 0, 2, 11
 * and 21.
 */
#include "Counted.h"

#include <gtest/gtest.h>

TEST(CountedTest, OneTakesTheSingularEveryOtherCountThePlural) {
  const struct {
    std::uint64_t Count;
    const char* Expected;
  } cases[] = {
      {0, "0 chunks"}, {1, "1 chunk"}, {2, "2 chunks"}, {11, "11 chunks"}, {21, "21 chunks"},
  };
  // Each case passes "chunk" and "chunks" and compares the whole text, count included.
  for (const auto& c : cases) EXPECT_EQ(c.Expected, Counted(c.Count, "chunk", "chunks"));
}
