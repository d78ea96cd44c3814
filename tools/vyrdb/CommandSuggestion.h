// The command a mistyped one most likely meant: "lst" is "list", "verfy" is
// "verify", "ext" is "extract". Pure function.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The one command (in lower case) at the least edit distance from the word
// in lower case (an insertion, a deletion, a replacement or two neighbours
// swapped count one each) of at most 2, or else the one command the word
// begins; nothing when none is near or two are equally near.
std::optional<std::string> NearestCommand(std::string_view word,
                                          std::span<const std::string> commands);
