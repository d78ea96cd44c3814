/*
 * Turns numbers read from the settings file or the command line into list indexes and a mode,
 * clamping or defaulting values out of range; for example, EveryHoursIndex(15) gives 11.
 */
#include "Choices.h"

#include <algorithm>

int EveryHoursIndex(int hours) {
  return std::clamp(hours, 1, kEveryHoursItemCount) - 1;
}

int DayHourIndexFromSettings(int hour) {
  return std::clamp(hour, 0, kDayHourItemCount - 1);
}

int DayHourIndexFromParameter(int hour) {
  return hour >= 0 && hour < kDayHourItemCount ? hour : 0;
}

int ModeFromParameter(int mode) {
  return mode >= 0 && mode <= 5 ? mode : 0;
}
