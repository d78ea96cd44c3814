// Case folding for names that match without regard to letter case (INI
// sections and keys): a simple one-to-one fold of the letters of the scripts
// the installations use (Latin with its Latin-1 and Extended-A letters, Greek,
// Cyrillic with the Kazakh letters). Other units stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

char16_t FoldCase(char16_t unit);

// The text with FoldCase applied to every unit: a key for names that match
// without regard to case.
std::u16string FoldedText(std::u16string_view text);

// True when the texts are equal after FoldCase of every unit.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
