// Helpers shared by the storage units: clearing and copying descriptor
// records, the user's home and temporary folders, and splitting file paths.
#pragma once

#include <string>
#include <string_view>

#include "DescriptorRecord.h"

// Zeroes every byte of the record.
void ClearDescriptorRecord(DescriptorRecord& record);

// Clears target, then copies source field by field: each text field up to and
// including its NUL and never beyond its width, each 32-bit field, and the
// final 30000-byte block byte for byte.
void CopyDescriptorRecord(const DescriptorRecord& source, DescriptorRecord& target);

// The user's home folder (HOME, else the password database), ending in the
// path separator. Empty only when neither gives a folder.
std::u16string GetHomeFolder();

// The temporary folder (TEMP, else TMPDIR, else /tmp), ending in the separator.
std::u16string GetTempFolder();

struct FileNameParts {
  std::u16string Folder;  // up to and including the last separator; may be empty
  std::u16string First;   // before the first dot of the file name
  std::u16string Middle;  // strictly between the first and the last dot
  std::u16string Last;    // after the last dot
};

// Splits a path. Every "/" and "\" in path is replaced by the platform's
// separator in the caller's own text first.
FileNameParts SplitFileNameParts(std::u16string& path);

struct SplitName {
  std::u16string Folder;
  std::u16string BaseName;   // First, then "." and Middle when Middle is not empty
  std::u16string Extension;  // Last, without its dot
};
SplitName SplitFileName(std::u16string& path);
