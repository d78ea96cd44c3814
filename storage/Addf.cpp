/*
 * Clears and copies fixed-layout descriptor records field by field, gives the home and temporary
 * folders with a trailing separator, and splits paths into a folder and dot-separated name parts.
 * SplitFileName rebuilds a base name and extension from SplitFileNameParts.
 */
#include "Addf.h"

#include <algorithm>
#include <cstring>

#include "Environment.h"
#include "Text.h"

namespace {

// Bytes of a UTF-16LE text field up to and including its NUL, within width.
std::size_t TextFieldLength(const std::uint8_t* field, std::size_t width) {
  // Scans in two-byte units, and i + 1 < width keeps each pair inside the field. With no NUL pair
  // the whole width counts.
  for (std::size_t i = 0; i + 1 < width; i += 2) {
    if (field[i] == 0 && field[i + 1] == 0) return i + 2;
  }
  return width;
}

}  // namespace

void ClearDescriptorRecord(DescriptorRecord& record) {
  record.Bytes.fill(0);
}

void CopyDescriptorRecord(const DescriptorRecord& source, DescriptorRecord& target) {
  ClearDescriptorRecord(target);
  for (const DescriptorField& field : kDescriptorFields) {
    const std::uint8_t* from = source.Bytes.data() + field.Offset;
    // Text is copied only through its NUL, so bytes after it stay zero from the clear.
    const std::size_t length = field.IsText ? TextFieldLength(from, field.Width) : field.Width;
    std::memcpy(target.Bytes.data() + field.Offset, from, length);
  }
}

namespace {

std::u16string AsFolder(std::u16string folder) {
  // An empty folder stays empty, so a caller can still tell that no folder was found.
  if (!folder.empty()) platform::AppendSeparatorIfMissing(folder);
  return folder;
}

}  // namespace

std::u16string GetHomeFolder() {
  return AsFolder(platform::UserHomeFolder());
}

std::u16string GetTempFolder() {
  return AsFolder(platform::UserTempFolder());
}

FileNameParts SplitFileNameParts(std::u16string& path) {
  path = platform::NormalizeSeparators(path);
  const std::size_t separator = path.rfind(platform::kPathSeparator);
  const std::size_t tailStart = separator == std::u16string::npos ? 0 : separator + 1;
  const std::u16string_view tail = std::u16string_view(path).substr(tailStart);

  FileNameParts parts;
  parts.Folder = path.substr(0, tailStart);
  // For "a.b.c.txt", First is "a", Middle is "b.c" and Last is "txt". For "a.txt" both dots are
  // the same, so Middle stays empty. With no dot, only First is set.
  const std::size_t firstDot = tail.find(u'.');
  const std::size_t lastDot = tail.rfind(u'.');
  parts.First = tail.substr(0, firstDot);
  if (firstDot != std::u16string_view::npos) {
    if (lastDot > firstDot) parts.Middle = tail.substr(firstDot + 1, lastDot - firstDot - 1);
    parts.Last = tail.substr(lastDot + 1);
  }
  return parts;
}

SplitName SplitFileName(std::u16string& path) {
  FileNameParts parts = SplitFileNameParts(path);
  SplitName name{std::move(parts.Folder), std::move(parts.First), std::move(parts.Last)};
  // Rejoins the middle, so "a.b.c.txt" gives BaseName "a.b.c" and Extension "txt".
  if (!parts.Middle.empty()) name.BaseName += u"." + parts.Middle;
  return name;
}
