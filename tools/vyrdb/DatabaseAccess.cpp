/*
 * Opens an installed set through TDbClass and turns a failed open's library error text into a
 * one-line CannotDo message that names the base path.
 */
#include "DatabaseAccess.h"

#include "CommandError.h"
#include "Dbclass.h"
#include "FailureText.h"
#include "Text.h"

std::unique_ptr<TDbClass> OpenDatabase(const DatabaseName& database, bool writable) {
  auto opened = std::make_unique<TDbClass>(database.Folder, database.Name, writable);
  // A nonzero status means the open failed, and the exception leaves before the object is handed
  // out, so it is destroyed with the unique_ptr.
  if (opened->GetStatus() != 0) {
    const std::string reason = StorageFailure(opened->GetErrorText());
    throw CannotDo("cannot open " + platform::ToUtf8(DatabasePath(database)) + ": " + reason,
                   reason);
  }
  return opened;
}

std::string StorageFailure(std::u16string_view errorText) {
  return Printable(FailureText(errorText));
}
