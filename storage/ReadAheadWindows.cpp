// FileReadAhead on Windows: the library reads the file through the system,
// whose own read-ahead and cache serve it; nothing to do here.
#include "ReadAhead.h"

struct FileReadAhead::State {};

void FileReadAhead::PrepareLibrary() {}

bool FileReadAhead::IsWorthIt(int) {
  return false;
}

void FileReadAhead::ForEveryFile(bool) {}

FileReadAhead::FileReadAhead(int) {}

FileReadAhead::~FileReadAhead() = default;
