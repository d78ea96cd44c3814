// The bytes of one INI file and the lines found in them. Edits splice the
// bytes of a single line (or of an added section or key) into the file's own
// bytes, so every other byte stays exactly as it was, in the file's own
// encoding and line-end style. Used by ProfileFile; not thread-safe.
//
// Costs: parsing is linear in the file and keeps per line only where it lies
// and what kind it is, names being read from the bytes when asked for; a
// section is found through a flat hash index of the first line of each
// section name, a key by reading the lines of its section only; an edit costs
// the bytes and lines after it, so edits at the end of the file (a list
// written anew) are linear in total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PositionIndex.h"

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
  // Names match trimmed, as the file's names are read trimmed.
  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key) const;
  // Section names in file order, each once (the first spelling).
  std::vector<std::u16string> Sections() const;
  // Sets the value: rewrites the key's line, or adds the key after the
  // section's last non-blank line, or appends the section with the key. Names
  // are written trimmed.
  void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  // True when Set with these texts would read back as written: no line break,
  // no "]" in the section, no "=" in the key and no "[" or ";" at its start
  // (after blanks), and nothing the file's encoding cannot hold exactly (a
  // lone surrogate survives UTF-16 but not UTF-8).
  bool ReadsBack(std::u16string_view section, std::u16string_view key,
                 std::u16string_view value) const;

  const std::vector<std::uint8_t>& Bytes() const { return Content; }
  TextEncoding Encoding() const { return FileEncoding; }

 private:
  enum class LineKind : std::uint8_t { Blank, Other, Section, Key };
  // A line holds no text of its own, only where it lies: its name is found
  // in the bytes when asked for, so reading a file allocates nothing per line
  // and a large file's lines take little room.
  struct Line {
    std::size_t Begin;  // byte offset of the line
    std::size_t End;    // after its line end
    std::uint8_t LineEndSize;
    LineKind Kind;
    std::size_t ContentEnd() const { return End - LineEndSize; }
  };
  struct Classified {
    LineKind Kind;
    std::size_t NameBegin;  // the section or key name, trimmed
    std::size_t NameEnd;
  };

  // Indexes the section lines anew, `sections` of them.
  void ResetIndex(std::size_t sections);
  // Indexes the section line `line`, which follows every indexed one.
  void AddHeader(std::size_t line);
  // Enters Headers[position], whose name has the hash, in FirstHeader unless
  // an earlier section line of its name is there; true when entered.
  bool IndexFirst(std::size_t position, std::uint64_t hash);
  // Appends the lines of the bytes [begin, end), which start at a line start
  // and end at a line end or the text's end; returns how many of them are
  // section lines.
  std::size_t ParseLines(std::size_t begin, std::size_t end, std::vector<Line>& lines) const;
  std::size_t UnitSize() const;
  std::size_t TextEnd() const;
  char16_t UnitAt(std::size_t offset) const;
  std::u16string Decode(std::size_t begin, std::size_t end) const;
  std::vector<std::uint8_t> Encode(std::u16string_view text) const;
  std::u16string_view LineEnd() const;
  // The first offset in [begin, end) holding the unit, or end.
  std::size_t FindUnit(std::size_t begin, std::size_t end, char16_t unit) const;
  // Moves the offsets inwards past blanks.
  void TrimRange(std::size_t& begin, std::size_t& end) const;
  // What the line [begin, contentEnd) is and where its name lies.
  Classified Classify(std::size_t begin, std::size_t contentEnd) const;
  // The name of a section or key line.
  std::u16string NameOf(const Line& line) const;
  // Calls `visit` with the units of the line's name in order while it
  // returns true; true when it did so for all of them.
  template <class Visit>
  bool VisitName(const Line& line, Visit visit) const;
  // True when the line's name equals the name without regard to case.
  bool NameIs(const Line& line, std::u16string_view name) const;
  // The hash of the line's name folded, as NameHash of the decoded name.
  std::uint64_t NameHash(const Line& line) const;
  // The trimmed value of a key line.
  std::u16string ValueOf(const Line& line) const;
  // Replaces `removed` bytes at byte `at` by the text. `at` lies in the lines
  // [first, last) or, when they are none, at the start of line `first`; those
  // lines are read again, the lines after them move.
  void Splice(std::size_t first, std::size_t last, std::size_t at, std::size_t removed,
              std::u16string_view text);
  // Puts the fresh lines in place of the lines [first, last), whose section
  // names were `replaced`, and keeps the section index: in step when the
  // sections stay, extended when they change at the end of the file, made
  // anew otherwise.
  void ReplaceLines(std::size_t first, std::size_t last,
                    const std::vector<std::u16string>& replaced, std::vector<Line> fresh);
  // Position in Headers of the first matching section line.
  std::optional<std::size_t> FindSection(std::u16string_view section) const;
  // Index of the line after the section's last line (the next section or the end).
  std::size_t SectionEnd(std::size_t header) const;

  std::vector<std::uint8_t> Content;
  TextEncoding FileEncoding = TextEncoding::Utf8;
  std::size_t TextBegin = 0;  // after the byte order mark
  bool UsesCrLf = false;
  std::vector<Line> Lines;
  struct Header {
    std::size_t Line;  // index of a section line
    bool First;        // the first section line of its name
  };
  std::vector<Header> Headers;  // every section line, in file order
  // Position in Headers of the first section line of every name, by the
  // hash of the folded name.
  PositionIndex FirstHeader;
};

}  // namespace platform
