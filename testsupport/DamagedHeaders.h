// Damaged Btree metadata that the Berkeley DB library would crash or panic on,
// as changes to the first page of a file that the writing side made: the
// cases that every program must pass over as a database that does not open.
#pragma once

#include <cstdint>
#include <string_view>

struct HeaderDamage {
  const char* Name;
  std::uint64_t Offset;     // in the file
  std::string_view Bytes;   // written there
  std::string_view Reason;  // part of the refusal's text
};

inline constexpr HeaderDamage kCrashingHeaderDamages[] = {
    {"minimum keys per page 0", 76, std::string_view("\0\0\0\0", 4), "minimum keys per page 0"},
    {"page size 0", 20, std::string_view("\0\0\0\0", 4), "page size 0"},
    {"root page 0", 88, std::string_view("\0\0\0\0", 4), "root page 0"},
};
