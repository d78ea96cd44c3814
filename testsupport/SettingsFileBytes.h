// The bytes of settings files as tests write them or expect them written.
#pragma once

#include <string>

#include "Text.h"

// The UTF-16LE bytes of an ASCII or UTF-8 text, with the byte order mark.
inline std::string Utf16Le(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : platform::FromUtf8(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The bytes of a file that a write creates: UTF-8 on Linux; on Windows, whose
// children read UTF-16, UTF-16LE with the byte order mark and CR LF line ends.
inline std::string NewFileBytes(const std::string& lines) {
#ifdef _WIN32
  std::string crlf;
  for (const char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return Utf16Le(crlf);
#else
  return lines;
#endif
}

// The text of a settings file as UTF-8 with "\n" line ends, whichever of the
// forms above it was written in.
inline std::string SettingsText(const std::string& bytes) {
  if (!bytes.starts_with("\xFF\xFE")) return bytes;
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit != u'\r') units += unit;
  }
  return platform::ToUtf8(units);
}
