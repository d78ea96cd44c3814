// The choice made in the window and the command line it gives the loader
// ("Lumb.Loader.exe"): a blank, the mode digit and a blank, the language code,
// and for modes 2, 3 and 5 a blank and the mode's hour. Pure functions.
#pragma once

#include <string>

struct LoaderChoice {
  int Mode = 0;               // the checked mode, 0 to 5; any other value counts as 0
  int LanguageIndex = 3;      // RG_lg index; any index but 0, 1 and 2 is Russian
  std::u16string EveryHours;  // text of ComboBox2 ("1" to "12"), for mode 2
  std::u16string DailyHour;   // text of ComboBox3 ("0" to "23"), for mode 3
  std::u16string OffHour;     // text of ComboBox5 ("0" to "23"), for mode 5
};

// " 2 ru 6", " 0 qz", " 5 en 23".
std::u16string LoaderParameters(const LoaderChoice& choice);
