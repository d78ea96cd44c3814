#include "Choices.h"

#include <gtest/gtest.h>

namespace {

struct HourCase {
  int Value;
  int EveryHours;  // index in ComboBox2 ("1" to "12")
  int DayFromSettings;
  int DayFromCommandLine;
};

TEST(Choices, HourValuesSelectTheirListItems) {
  // The settings clamp both ways; the command line sends a day hour out of
  // range to "0", while every-N-hours clamps there too.
  const HourCase cases[] = {
      {-5, 0, 0, 0},    {-1, 0, 0, 0},    {0, 0, 0, 0},     {1, 0, 1, 1},    {6, 5, 6, 6},
      {12, 11, 12, 12}, {13, 11, 13, 13}, {23, 11, 23, 23}, {24, 11, 23, 0}, {40, 11, 23, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EveryHoursIndex(c.Value), c.EveryHours) << c.Value;
    EXPECT_EQ(DayHourIndexFromSettings(c.Value), c.DayFromSettings) << c.Value;
    EXPECT_EQ(DayHourIndexFromParameter(c.Value), c.DayFromCommandLine) << c.Value;
  }
}

TEST(Choices, ModeOutsideZeroToFiveIsZero) {
  const int cases[][2] = {{-1, 0}, {0, 0}, {3, 3}, {5, 5}, {6, 0}, {7, 0}};
  for (const auto& c : cases) EXPECT_EQ(ModeFromParameter(c[0]), c[1]) << c[0];
}

}  // namespace
