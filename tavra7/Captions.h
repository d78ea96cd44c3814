// The window's texts in its four interface languages: which controls take a
// caption per language, in the order they are set, and the caption table.
// Constant data; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::size_t kCaptionedControlCount = 13;

// Object names of the captioned controls, in the order RG_lgClick sets them.
extern const std::array<std::u16string_view, kCaptionedControlCount> kCaptionedControls;

// The captions of the language with that RG_lg index, in the order of
// kCaptionedControls. Any index other than 0, 1 and 2 gives the Russian ones.
const std::array<std::u16string_view, kCaptionedControlCount>& CaptionsFor(int languageIndex);
