/*
 * Maps RG_lg indexes to the loader's language codes and back, with index 3 (Russian) as the answer
 * for every unknown index, code or DefLang value.
 */
#include "Languages.h"

#include <array>

namespace {
constexpr std::array<std::u16string_view, 4> kCodes = {u"qz", u"kz", u"en", u"ru"};
}

std::u16string_view LanguageCode(int languageIndex) {
  // The index is checked before kCodes is read, so -1 or 7 gives "ru".
  return languageIndex >= 0 && languageIndex < kRussianIndex ? kCodes[languageIndex]
                                                             : kCodes[kRussianIndex];
}

int LanguageIndexFromParameter(std::u16string_view parameter) {
  for (int index = 0; index < kRussianIndex; ++index) {
    if (parameter == kCodes[index]) return index;
  }
  return kRussianIndex;
}

int LanguageIndexFromDefLang(std::u16string_view value) {
  if (value.empty()) return kRussianIndex;
  // Only the first character counts, so "en", "eng" and "e" all give 2.
  switch (value.front()) {
    case u'q':
      return 0;
    case u'k':
      return 1;
    case u'e':
      return 2;
    default:
      return kRussianIndex;
  }
}
