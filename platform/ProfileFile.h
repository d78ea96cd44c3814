// INI ("profile") files: sections in square brackets, key=value lines. Section
// and key names match trimmed and without regard to case; values are trimmed;
// for duplicate sections or keys the first counts. Reads UTF-8 (with or without BOM) and
// UTF-16LE with BOM; writes back in the encoding found, new files as UTF-16LE
// with BOM and CR LF on Windows, as UTF-8 elsewhere.
// A write changes only the line it sets (or appends the section or key) and
// leaves every other byte as it was. Not thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ProfileText.h"

namespace platform {

class ProfileFile {
 public:
  // Reads the file now; a missing or unreadable file reads as empty.
  explicit ProfileFile(std::u16string path);

  // The value of the key, or defaultValue when the section or key is absent.
  // A key present with an empty value reads as empty.
  std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue) const;

  // Section names in file order, each once.
  std::vector<std::u16string> ReadSections() const;

  // Sets the key, creating the file, the section and the key as needed, and
  // saves the file at once (temporary file renamed over it). The file is read
  // again first, so changes made since construction are kept. Raises
  // PlatformError "Unable to write to <path>" when the file cannot be read or
  // written, and for a section holding "]", a key holding "=" or starting
  // (after blanks) with "[" or ";", any of the three holding a line break, or
  // a lone surrogate in a UTF-8 file (they would not read back as written);
  // the file is then left as it was. Names are written trimmed.
  void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);

  struct KeyValue {
    std::u16string Section;
    std::u16string Key;
    std::u16string Value;
  };
  // WriteString for several keys at once, in order, with one read and one
  // save: either all of them are written or, on failure, none.
  void WriteStrings(std::span<const KeyValue> values);

  // The bytes WriteStrings would save into a new (missing or empty) file;
  // nothing when a value would not read back, where WriteStrings raises.
  static std::optional<std::vector<std::uint8_t>> NewFileBytes(std::span<const KeyValue> values);

  const std::u16string& Path() const { return FilePath; }

 private:
  std::u16string FilePath;
  ProfileText Text;  // as read at construction or saved by the last write
};

}  // namespace platform
