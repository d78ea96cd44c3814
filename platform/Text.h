// UTF-16 texts of the system and their conversions at the edges: UTF-8 for the
// operating system and Berkeley DB file names, std::filesystem::path for files.
// Folder texts use the platform's separator and end in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The system's path separator, what its program file names end with, and
// whether it gives some file names another meaning (devices, streams).
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
inline constexpr std::u16string_view kExecutableSuffix = u".exe";
inline constexpr bool kWindowsFileNames = true;
#else
inline constexpr char16_t kPathSeparator = u'/';
inline constexpr std::u16string_view kExecutableSuffix = u"";
inline constexpr bool kWindowsFileNames = false;
#endif

// True when every surrogate of the text stands in a pair: the text converts to
// UTF-8 and back unchanged.
bool IsWellFormedUtf16(std::u16string_view text);

// Invalid UTF-16 (a lone surrogate) becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Invalid UTF-8 becomes U+FFFD.
std::u16string FromUtf8(std::string_view text);
// The text as UTF-8 on one line, fit for a terminal or a log: control
// characters (a line feed in a name another writer stored) become "?".
std::string Printable(std::u16string_view text);

std::filesystem::path ToPath(std::u16string_view path);
std::u16string FromPath(const std::filesystem::path& path);

// Lowers the letters A to Z only; every other unit stays as it is.
std::u16string ToLowerAscii(std::u16string_view text);

// Appends kPathSeparator unless the text already ends in it.
void AppendSeparatorIfMissing(std::u16string& folder);

// Both "\" and "/" separate folders in paths read from settings; this gives
// the path with each of them replaced by kPathSeparator.
std::u16string NormalizeSeparators(std::u16string_view path);

}  // namespace platform
