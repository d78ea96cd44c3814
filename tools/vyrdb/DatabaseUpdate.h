// How the admin tool changes an installed database so that no reader and no
// program start ever meets a half-written one. Under the database's lock file
// ".<name>.vyrdb-lock" beside it, the files that change are written under
// temporary names in the same folder (".<name>.vyrdb-new-XXXXXX.dbo"), made
// durable and renamed into place, the document file last. Files of that
// pattern that an interrupted writer left are removed once the lock is held;
// an interrupt or termination removes this writer's own at once. Nothing of
// the change shows before Commit, and an update that ends without it removes
// what it wrote. Single-threaded.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "DatabaseName.h"
#include "FileLock.h"
#include "InterruptCleanup.h"

class TDocFile;

class DatabaseUpdate {
 public:
  // Takes the lock: at once, or with wait after the writer that holds it,
  // saying so on notices (when given). Raises CommandError when the lock file
  // cannot be opened or locked, or another writer holds it and wait is false.
  DatabaseUpdate(const DatabaseName& database, bool wait, std::ostream* notices);
  ~DatabaseUpdate();
  DatabaseUpdate(const DatabaseUpdate&) = delete;
  DatabaseUpdate& operator=(const DatabaseUpdate&) = delete;

  // The three files of a new set, with a descriptor record of the group,
  // written beside the old ones. Raises CommandError.
  void WriteNewSet(std::int32_t group);
  // A copy of the document file, open for writing: the change goes there.
  // Raises CommandError.
  TDocFile& CopyDocumentFile();

  // Makes what was written durable and readable by all, and renames it into
  // place: ids, dictionary, then document file. Without replace a file of the
  // set that exists refuses the rename. Raises CommandError; what was not
  // renamed yet is removed.
  void Commit(bool replace);

 private:
  struct NewFile {
    std::u16string Written;  // the temporary file
    std::u16string Target;
  };

  std::u16string TargetPath(const char16_t* extension) const;
  NewFile& Add(const char16_t* extension);
  void RemoveWritten();

  DatabaseName Database;
  std::u16string TemporaryName;  // base name of the written files
  platform::FileLock Lock;
  std::vector<NewFile> Files;
  std::unique_ptr<TDocFile> Document;
  platform::InterruptCleanup Cleanup;
};

// Whether a file of the set exists (a folder or a dangling link counts).
bool AnyDatabaseFileExists(const DatabaseName& database);
// The lock file beside the database.
std::u16string LockFilePath(const DatabaseName& database);
