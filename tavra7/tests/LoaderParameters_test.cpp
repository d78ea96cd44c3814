/*
 * Checks the text handed to the loader: a space, the mode, a space, the language code, and for
 * modes 2, 3 and 5 the hour taken from that mode's own list.
 */
#include "LoaderParameters.h"

#include <gtest/gtest.h>

#include "Text.h"

namespace {

struct ParameterCase {
  int Mode;
  int Language;
  std::u16string_view Expected;
};

TEST(LoaderParameters, ModeLanguageAndTheModesOwnHour) {
  // Each hour list holds a different value, so a wrong list shows.
  const ParameterCase cases[] = {
      {0, 0, u" 0 qz"},   {1, 1, u" 1 kz"},    {2, 3, u" 2 ru 6"}, {3, 2, u" 3 en 7"},
      {4, 2, u" 4 en"},   {5, 2, u" 5 en 23"}, {-1, 3, u" 0 ru"},  {6, 1, u" 0 kz"},
      {2, 9, u" 2 ru 6"}, {2, -1, u" 2 ru 6"},
  };
  for (const auto& c : cases) {
    LoaderChoice choice;
    choice.Mode = c.Mode;
    choice.LanguageIndex = c.Language;
    choice.EveryHours = u"6";
    choice.DailyHour = u"7";
    choice.OffHour = u"23";
    EXPECT_EQ(LoaderParameters(choice), c.Expected) << c.Mode << " " << c.Language;
    // The longest expected text, " 5 en 23", is eight characters, the bound checked here.
    EXPECT_LE(LoaderParameters(choice).size(), 8u);
  }
}

}  // namespace
