// The values the window accepts for the mode and the hours. ComboBox2 offers
// "1" to "12" (every N hours), ComboBox3 and ComboBox5 offer "0" to "23" (hour
// of the day); the hour functions give the list index a value selects. Pure.
#pragma once

inline constexpr int kEveryHoursItemCount = 12;  // items "1" to "12"
inline constexpr int kDayHourItemCount = 24;     // items "0" to "23"

// Every N hours, from the settings file or the command line: N below 1 counts
// as 1, above 12 as 12.
int EveryHoursIndex(int hours);

// Hour of the day from the settings file: below 0 counts as 0, above 23 as 23.
int DayHourIndexFromSettings(int hour);

// Hour of the day from the command line: outside 0 to 23 counts as 0.
int DayHourIndexFromParameter(int hour);

// Mode from the command line: outside 0 to 5 counts as 0.
int ModeFromParameter(int mode);
