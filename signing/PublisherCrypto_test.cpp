// Digests taken piece by piece agree with the digest of the whole.
#include "PublisherCrypto.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DigestStateTest, PiecesGiveTheDigestOfTheWhole) {
  std::vector<std::uint8_t> bytes(300000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  const std::span<const std::uint8_t> all(bytes);
  // Cuts inside the hash's 128-byte blocks, on their edges, and none.
  const std::vector<std::vector<std::size_t>> cutSets = {
      {}, {0}, {1}, {127, 128, 129}, {128, 256}, {32000, 64000, 64001}, {299999}, {300000}};
  for (const std::vector<std::size_t>& cuts : cutSets) {
    DigestState state;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
      state.Update(all.subspan(from, cut - from));
      from = cut;
    }
    state.Update(all.subspan(from));
    EXPECT_EQ(DigestOf(all), state.Final()) << cuts.size() << " cuts";
  }
  DigestState empty;
  EXPECT_EQ(DigestOf({}), empty.Final());
}

}  // namespace
