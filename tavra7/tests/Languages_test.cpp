/*
 * Checks three mappings between language indices and codes: index to code, exact command-line code
 * to index, and DefLang setting to index. In each, anything unmatched falls back to index 3, "ru".
 */
#include "Languages.h"

#include <gtest/gtest.h>

namespace {

TEST(Languages, CodesByIndexWithRussianForAnyOther) {
  const std::pair<int, std::u16string_view> cases[] = {{0, u"qz"}, {1, u"kz"},  {2, u"en"},
                                                       {3, u"ru"}, {-1, u"ru"}, {4, u"ru"}};
  for (const auto& [index, code] : cases) EXPECT_EQ(LanguageCode(index), code) << index;
}

TEST(Languages, CommandLineNeedsTheExactLowerCaseCode) {
  // A different case, a prefix, an extra letter or a leading space all miss and give 3.
  const std::pair<std::u16string_view, int> cases[] = {
      {u"qz", 0}, {u"kz", 1}, {u"en", 2},  {u"ru", 3}, {u"EN", 3},
      {u"Kz", 3}, {u"e", 3},  {u"eng", 3}, {u"", 3},   {u" en", 3}};
  for (const auto& [parameter, index] : cases) {
    EXPECT_EQ(LanguageIndexFromParameter(parameter), index)
        << std::string(parameter.begin(), parameter.end());
  }
}

TEST(Languages, DefLangCountsItsFirstLetterOnly) {
  // A lower-case "q" or "k" first is enough for 0 or 1, while "English" still gives 3 and "en"
  // gives 2.
  const std::pair<std::u16string_view, int> cases[] = {
      {u"qz", 0}, {u"q", 0},  {u"kz", 1}, {u"k", 1},       {u"kazakh-long", 1}, {u"en", 2},
      {u"ru", 3}, {u"KZ", 3}, {u"", 3},   {u"English", 3}, {u" en", 3}};
  for (const auto& [value, index] : cases) {
    EXPECT_EQ(LanguageIndexFromDefLang(value), index) << std::string(value.begin(), value.end());
  }
}

}  // namespace
