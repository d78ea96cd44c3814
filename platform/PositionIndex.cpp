#include "PositionIndex.h"

#include <utility>

namespace platform {

void PositionIndex::Clear() {
  Slots.clear();
  Count = 0;
}

void PositionIndex::Reserve(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  if (size > Slots.size()) Resize(size);
}

void PositionIndex::Resize(std::size_t size) {
  const std::vector<Slot> old = std::exchange(Slots, std::vector<Slot>(size, Slot{0, kFree}));
  for (const Slot& slot : old) {
    if (slot.Position == kFree) continue;
    std::size_t at = Home(slot.Hash);
    while (Slots[at].Position != kFree) at = Next(at);
    Slots[at] = slot;
  }
}

void PositionIndex::Remove(std::uint64_t hash, std::size_t position) {
  std::size_t hole = Home(hash);
  while (Slots[hole].Hash != hash || Slots[hole].Position != position) hole = Next(hole);
  // Entries after the hole move back into it unless that would put them
  // before their home, so that every entry stays reachable from its home.
  for (std::size_t at = Next(hole); Slots[at].Position != kFree; at = Next(at)) {
    const std::size_t mask = Slots.size() - 1;
    if (((at - Home(Slots[at].Hash)) & mask) >= ((at - hole) & mask)) {
      Slots[hole] = Slots[at];
      hole = at;
    }
  }
  Slots[hole].Position = kFree;
  --Count;
}

}  // namespace platform
