#include "CaseFold.h"

#include <algorithm>

namespace platform {

namespace {

bool InRange(char16_t u, char16_t first, char16_t last) {
  return u >= first && u <= last;
}

// Blocks where capital and small letters alternate: capital at the even unit
// (evenIsCapital) or at the odd one.
char16_t FoldPair(char16_t u, bool evenIsCapital) {
  const bool isCapital = ((u % 2) == 0) == evenIsCapital;
  return isCapital ? static_cast<char16_t>(u + 1) : u;
}

}  // namespace

char16_t FoldCase(char16_t u) {
  if (u < 0x80) return InRange(u, u'A', u'Z') ? static_cast<char16_t>(u + 0x20) : u;
  // Latin-1: À to Þ except ×.
  if (InRange(u, 0xC0, 0xDE) && u != 0xD7) return static_cast<char16_t>(u + 0x20);
  // Latin Extended-A: pairs, except the dotted and dotless I, ĸ, ŉ and ſ;
  // Ĺ to Ň and Ź to Ž start their pairs on odd units; Ÿ folds to ÿ.
  if (InRange(u, 0x100, 0x17F)) {
    if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F) return u;
    if (u == 0x178) return 0xFF;
    if (InRange(u, 0x139, 0x148) || InRange(u, 0x179, 0x17E)) return FoldPair(u, false);
    return FoldPair(u, true);
  }
  // Greek capitals Α to Ω (no capital final sigma).
  if (InRange(u, 0x391, 0x3AB) && u != 0x3A2) return static_cast<char16_t>(u + 0x20);
  // Cyrillic: Ѐ to Џ, А to Я, then the paired letters of the extended block
  // (Kazakh Ғ Қ Ң Ү Ұ Һ Ә Ө among them), Ӂ to Ӎ starting on odd units, Ӏ alone.
  if (InRange(u, 0x400, 0x40F)) return static_cast<char16_t>(u + 0x50);
  if (InRange(u, 0x410, 0x42F)) return static_cast<char16_t>(u + 0x20);
  if (InRange(u, 0x460, 0x481) || InRange(u, 0x48A, 0x4BF) || InRange(u, 0x4D0, 0x52F)) {
    return FoldPair(u, true);
  }
  if (u == 0x4C0) return 0x4CF;
  if (InRange(u, 0x4C1, 0x4CE)) return FoldPair(u, false);
  return u;
}

std::u16string FoldedText(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& u : folded) u = FoldCase(u);
  return folded;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return std::ranges::equal(a, b,
                            [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace platform
