/*
 * Builds the loader's command line from the window's choice; for example, mode 3, index 1 and
 * DailyHour "7" give " 3 kz 7".
 */
#include "LoaderParameters.h"

#include "Languages.h"

std::u16string LoaderParameters(const LoaderChoice& choice) {
  // The mode is clamped here as well, so the single appended digit is always '0' to '5'.
  const int mode = choice.Mode >= 0 && choice.Mode <= 5 ? choice.Mode : 0;
  std::u16string text = u" ";
  text += static_cast<char16_t>(u'0' + mode);
  text += u' ';
  text += LanguageCode(choice.LanguageIndex);
  // Modes 0, 1 and 4 carry no hour.
  const std::u16string* hour = mode == 2   ? &choice.EveryHours
                               : mode == 3 ? &choice.DailyHour
                               : mode == 5 ? &choice.OffHour
                                           : nullptr;
  if (hour != nullptr) {
    text += u' ';
    text += *hour;
  }
  return text;
}
