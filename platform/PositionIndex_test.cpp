// Entries sharing a home slot, runs wrapping past the table's end and
// removals from the middle of a run: every held position stays findable.
#include "PositionIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::PositionIndex;

namespace {

// Position p holds the name p; its hash is hashes[p].
struct Table {
  std::vector<std::uint64_t> Hashes;
  std::vector<bool> Held;
  PositionIndex Index;

  void Add(std::size_t position) {
    const bool added =
        Index.Add(Hashes[position], position, [&](std::size_t held) { return held == position; });
    EXPECT_EQ(added, !Held[position]);
    Held[position] = true;
  }
  void ExpectFindsWhatIsHeld() const {
    for (std::size_t p = 0; p < Hashes.size(); ++p) {
      const auto found = Index.Find(Hashes[p], [&](std::size_t held) { return held == p; });
      EXPECT_EQ(found.has_value(), Held[p]) << p;
      if (found) {
        EXPECT_EQ(*found, p);
      }
    }
  }
};

TEST(PositionIndexTest, RemovalKeepsEveryOtherEntryReachable) {
  // Homes at the last slots of the first table (16 slots), so runs wrap; many
  // equal hashes, so runs are long and mixed.
  std::vector<std::uint64_t> hashes;
  for (std::uint64_t p = 0; p < 40; ++p) hashes.push_back(p % 3 == 0 ? 15 : 14 + 16 * (p % 5));
  for (const std::size_t grownTo : {7u, 40u}) {
    Table table{std::vector<std::uint64_t>(hashes.begin(), hashes.begin() + grownTo),
                std::vector<bool>(grownTo, false),
                {}};
    for (std::size_t p = 0; p < grownTo; ++p) table.Add(p);
    table.Add(2);  // held already
    table.ExpectFindsWhatIsHeld();
    for (std::size_t p = 1; p < grownTo; p += 2) {
      table.Index.Remove(table.Hashes[p], p);
      table.Held[p] = false;
      table.ExpectFindsWhatIsHeld();
    }
    table.Add(3);
    table.ExpectFindsWhatIsHeld();
  }
}

}  // namespace
