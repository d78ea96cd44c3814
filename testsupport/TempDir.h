// A fresh folder below the system's temporary folder for one test; removed with
// everything in it when the object goes away.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return Root; }
  // The folder as a UTF-16 text ending in the separator.
  std::u16string Folder() const;

 private:
  std::filesystem::path Root;
};
