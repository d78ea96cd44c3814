// Counts in the admin tool's reports as they read in English: "1 chunk",
// "2 chunks", "0 files". Pure function.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The count followed by the singular noun for 1 and the plural otherwise.
std::string Counted(std::uint64_t count, std::string_view singular, std::string_view plural);
