// The sequence number `vyrdb sign` gives a new signature record. It must rise
// above every number the publisher's key signed before, for this database and
// for its siblings, since the programs keep one floor per key and
// installation: so it is the signing clock's UTC date and time as a number
// (YYYYMMDDhhmmss), or one above the record the database holds when that
// record verifies with the signing key and is higher, or the number the
// publisher gives. A record that does not verify with the key is never
// followed: nobody else's record can make the number go back or run out.
// Plain values.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The record the database held before the signing, as the signing key sees it.
struct PreviousRecord {
  enum class Kind { None, Verified, NotVerified, Damaged, FirstLayout, TooLarge };
  Kind What = Kind::None;
  std::uint64_t Sequence = 0;  // Verified only
};

// "none", "sequence 5, signed by this key", "not signed by this key, not
// followed" and so on.
std::string Described(const PreviousRecord& previous);

// The moment's UTC date and time as the number YYYYMMDDhhmmss.
std::uint64_t ClockSequence(std::chrono::system_clock::time_point moment);

struct ChosenSequence {
  std::uint64_t Sequence = 0;
  std::string Source;  // where it came from, for the signing's report
};

// Asked: the number the publisher gives, which must lie above a verified
// previous one. Raises CommandError when it does not, or when a verified
// previous number cannot grow any more.
ChosenSequence ChooseSequence(const PreviousRecord& previous, std::optional<std::uint64_t> asked,
                              std::uint64_t clock);
