// The bytes of one INI file and the lines found in them. Edits splice the
// bytes of a single line (or of an added section or key) into the file's own
// bytes, so every other byte stays exactly as it was, in the file's own
// encoding and line-end style. Used by ProfileFile; not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TextEncoding { Utf8, Utf8WithBom, Utf16LeWithBom };

class ProfileText {
 public:
  // An empty text; the first edit makes it a new file in the platform's
  // encoding for new files.
  ProfileText() = default;
  // Any bytes are accepted; what is not a section or key line is kept and
  // ignored.
  explicit ProfileText(std::vector<std::uint8_t> bytes);

  // The trimmed value of the first matching key of the first matching section.
  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key) const;
  // Section names in file order, each once (the first spelling).
  std::vector<std::u16string> Sections() const;
  // Sets the value: rewrites the key's line, or adds the key after the
  // section's last non-blank line, or appends the section with the key.
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);

  const std::vector<std::uint8_t>& Bytes() const { return Content; }
  TextEncoding Encoding() const { return FileEncoding; }

 private:
  enum class LineKind { Other, Section, Key };
  struct Line {
    std::size_t Begin;       // byte offset of the line
    std::size_t ContentEnd;  // before its line end
    std::size_t End;         // after its line end
    LineKind Kind;
    std::u16string Name;   // section or key name, trimmed
    std::u16string Value;  // key value, trimmed
  };

  void Parse();
  std::size_t UnitSize() const;
  char16_t UnitAt(std::size_t offset) const;
  std::u16string Decode(std::size_t begin, std::size_t end) const;
  std::vector<std::uint8_t> Encode(std::u16string_view text) const;
  std::u16string_view LineEnd() const;
  void Splice(std::size_t at, std::size_t removed, std::u16string_view text);
  // Index of the first matching section line, or Lines.size().
  std::size_t FindSection(std::u16string_view section) const;
  // Index of the line after the section's last line (the next section or the end).
  std::size_t SectionEnd(std::size_t sectionLine) const;

  std::vector<std::uint8_t> Content;
  TextEncoding FileEncoding = TextEncoding::Utf8;
  std::size_t TextBegin = 0;  // after the byte order mark
  bool UsesCrLf = false;
  std::vector<Line> Lines;
};

}  // namespace platform
