// Positions found by the hash of what they hold, in one flat table (open
// addressing, linear probing): no allocation per entry and no chain of nodes
// to walk. What a position holds stays with the caller, who is asked whether
// it matches the one looked for when their hashes are equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

class PositionIndex {
 public:
  void Clear();
  // Room for `count` entries without growing.
  void Reserve(std::size_t count);

  // The position held for what `matches` accepts, looked for under its hash.
  template <class Matches>
  std::optional<std::size_t> Find(std::uint64_t hash, Matches matches) const {
    if (Slots.empty()) return std::nullopt;
    for (std::size_t at = Home(hash); Slots[at].Position != kFree; at = Next(at)) {
      if (Slots[at].Hash == hash && matches(Slots[at].Position)) return Slots[at].Position;
    }
    return std::nullopt;
  }

  // Adds the position unless one that `matches` accepts is held already;
  // true when added.
  template <class Matches>
  bool Add(std::uint64_t hash, std::size_t position, Matches matches) {
    if (2 * (Count + 1) > Slots.size()) Resize(Slots.empty() ? 16 : 2 * Slots.size());
    std::size_t at = Home(hash);
    for (; Slots[at].Position != kFree; at = Next(at)) {
      if (Slots[at].Hash == hash && matches(Slots[at].Position)) return false;
    }
    Slots[at] = {hash, position};
    ++Count;
    return true;
  }

  // Starts loading the slots where the hash is looked for: a caller adding
  // many entries in a row waits less for memory when it announces each a few
  // entries ahead.
  void Prefetch(std::uint64_t hash) const {
    if (!Slots.empty()) __builtin_prefetch(&Slots[Home(hash)]);
  }

  // Removes the position, which must be held under this hash.
  void Remove(std::uint64_t hash, std::size_t position);

 private:
  static constexpr std::size_t kFree = SIZE_MAX;
  struct Slot {
    std::uint64_t Hash;
    std::size_t Position;
  };

  std::size_t Home(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash) & (Slots.size() - 1);
  }
  std::size_t Next(std::size_t at) const { return (at + 1) & (Slots.size() - 1); }
  // Moves the entries into a table of `size` slots, a power of two at least
  // twice the entries, so that probes stay short.
  void Resize(std::size_t size);

  std::vector<Slot> Slots;  // a power of two of them, or none
  std::size_t Count = 0;
};

}  // namespace platform
