/*
 * Converts between UTF-16, UTF-8 and paths one code point at a time: DecodeUtf8 or surrogate
 * pairing reads a code point, and AppendUtf8 or AppendUtf16 writes it out. Malformed input in
 * either direction becomes U+FFFD, so every conversion returns text for any input. On Windows the
 * path functions copy units directly; elsewhere they go through UTF-8.
 */
#include "Text.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes c in the fewest UTF-8 bytes; callers pass code points up to 0x10FFFF. For U+20AC: 0x20AC
// >> 12 is 2, giving E2, then 82 and AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code points above 0xFFFF become a pair. For U+1F600: subtracting 0x10000 gives 0xF600, whose top
// ten bits give D83D and whose low ten bits give DE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input gives
// U+FFFD and consumes one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  int length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text consumes only its lead byte, so the bytes after it
  // are still decoded.
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong forms, values past U+10FFFF and encoded surrogates. For C0 80: the value
  // decodes to 0, which is below its minimum of 0x80, so it yields U+FFFD; the 80 byte then yields
  // a second one.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return c;
}

}  // namespace

bool IsWellFormedUtf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A high surrogate followed by a low one is skipped as a pair. Any other surrogate, including
    // a high one at the very end, makes the text ill-formed.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      return false;
    }
  }
  return true;
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Printable(std::u16string_view text) {
  std::u16string shown(text);
  for (char16_t& unit : shown) {
    // Only units below 0x20 and 0x7F are replaced, and this happens before conversion, so every
    // other character passes through.
    if (unit < 0x20 || unit == 0x7F) unit = u'?';
  }
  return ToUtf8(shown);
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  // Reserving text.size() units is enough, because each UTF-8 byte yields at most one UTF-16 unit.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) AppendUtf16(out, DecodeUtf8(text, i));
  return out;
}

std::filesystem::path ToPath(std::u16string_view path) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
  // Lone surrogates become U+FFFD here, so such a name does not come back unchanged through
  // FromPath.
  return std::filesystem::path(ToUtf8(path));
#endif
}

std::u16string FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& native = path.native();
  return std::u16string(native.begin(), native.end());
#else
  return FromUtf8(path.native());
#endif
}

std::u16string ToLowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) {
    if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  }
  return out;
}

void AppendSeparatorIfMissing(std::u16string& folder) {
  if (folder.empty() || folder.back() != kPathSeparator) folder += kPathSeparator;
}

std::u16string NormalizeSeparators(std::u16string_view path) {
  std::u16string out(path);
  for (char16_t& u : out) {
    if (u == u'\\' || u == u'/') u = kPathSeparator;
  }
  return out;
}

}  // namespace platform
