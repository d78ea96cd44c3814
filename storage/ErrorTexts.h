// The handle's own table of texts for Berkeley DB return codes, keyed by the
// numbers of the 4.8 series that the installed databases were written with.
// It is deliberately not derived from the installed db.h, whose codes differ.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::u16string_view kUnknownErrorText = u"Unknown error.";
inline constexpr std::u16string_view kCompressErrorText = u"Compress error.";

// The text for code; "Unknown error." for every code not in the table.
std::u16string_view BerkeleyDbErrorText(std::int32_t code);
