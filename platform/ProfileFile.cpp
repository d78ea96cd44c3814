/*
 * Ties a ProfileText to a path: the file is read once when the object is made, and each write
 * reads it again, edits a copy, saves that copy atomically and only then replaces the cached text.
 * ReadBytes tells a missing file, which reads as empty and is created on write, from one that
 * exists but cannot be read, which makes a write fail. SetAll checks every value before it sets
 * any, so a batch is written whole or not at all.
 */
#include "ProfileFile.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "Files.h"
#include "PlatformError.h"
#include "Text.h"

namespace platform {

namespace {

// The file's bytes; empty for a missing file; nothing when it exists but
// cannot be read (a folder, no permission, a read error).
std::optional<std::vector<std::uint8_t>> ReadBytes(std::u16string_view path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(ToPath(NormalizeSeparators(path)), error);
  // The status error is not checked: only a clear not-found answer is read as empty, and any other
  // path goes to ReadFileBytes.
  if (status.type() == std::filesystem::file_type::not_found) return std::vector<std::uint8_t>();
  return ReadFileBytes(path);
}

// Sets every value in order; false, with nothing set, when one would not read back.
bool SetAll(ProfileText& text, std::span<const ProfileFile::KeyValue> values) {
  for (const ProfileFile::KeyValue& value : values) {
    // All values are checked before the first one is set, so a third value that would not read
    // back leaves the first two unset as well.
    if (!text.ReadsBack(value.Section, value.Key, value.Value)) return false;
  }
  for (const ProfileFile::KeyValue& value : values) text.Set(value.Section, value.Key, value.Value);
  return true;
}

}  // namespace

ProfileFile::ProfileFile(std::u16string path) : FilePath(std::move(path)) {
  std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(FilePath);
  // An unreadable file and an empty file both leave Text default-constructed.
  if (bytes && !bytes->empty()) Text = ProfileText(std::move(*bytes));
}

std::u16string ProfileFile::ReadString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue) const {
  return Text.Find(section, key).value_or(std::u16string(defaultValue));
}

std::vector<std::u16string> ProfileFile::ReadSections() const {
  return Text.Sections();
}

void ProfileFile::WriteString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view value) {
  const KeyValue one{std::u16string(section), std::u16string(key), std::u16string(value)};
  WriteStrings(std::span<const KeyValue>(&one, 1));
}

void ProfileFile::WriteStrings(std::span<const KeyValue> values) {
  const auto fail = [this] { throw PlatformError("Unable to write to " + ToUtf8(FilePath)); };
  std::optional<std::vector<std::uint8_t>> bytes = ReadBytes(FilePath);
  if (!bytes) fail();
  // An empty file becomes a default ProfileText, which Set then fills as a new file in the
  // platform's new-file encoding.
  ProfileText edited = bytes->empty() ? ProfileText() : ProfileText(std::move(*bytes));
  if (!SetAll(edited, values)) fail();
  try {
    // Text is replaced only after the save has succeeded, so a failed write leaves both the file
    // and later ReadString results as they were.
    SaveFileAtomically(FilePath, edited.Bytes());
  } catch (const PlatformError&) {
    // Every save error is raised again with the same message that read and readback failures use.
    fail();
  }
  Text = std::move(edited);
}

std::optional<std::vector<std::uint8_t>> ProfileFile::NewFileBytes(
    std::span<const KeyValue> values) {
  ProfileText created;
  // Starting from an empty ProfileText gives the same bytes that WriteStrings saves into a missing
  // or empty file.
  if (!SetAll(created, values)) return std::nullopt;
  return created.Bytes();
}

}  // namespace platform
