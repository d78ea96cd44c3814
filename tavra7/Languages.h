// The four interface languages by RG_lg index (0 Qazaq, 1 Қазақ, 2 English,
// 3 Русский): the codes passed to the loader and how the settings file and the
// command line select a language. Pure functions.
#pragma once

#include <string_view>

inline constexpr int kRussianIndex = 3;

// "qz", "kz", "en" for indexes 0 to 2; "ru" for any other index.
std::u16string_view LanguageCode(int languageIndex);

// A command-line language: exactly "qz", "kz" or "en" (case-sensitive) select
// 0, 1 or 2; anything else Russian.
int LanguageIndexFromParameter(std::u16string_view parameter);

// The "DefLang" setting, by its first character only, case-sensitive: 'q', 'k'
// and 'e' select 0, 1 and 2; anything else, the empty value too, Russian.
int LanguageIndexFromDefLang(std::u16string_view value);
