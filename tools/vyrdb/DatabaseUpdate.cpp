/*
 * Writes a new or changed database set beside the installed one under a hidden, random name, then
 * renames it into place. The constructor takes the lock file, waiting only when asked, and then
 * removes files that interrupted writers left. WriteNewSet creates all three files fresh, while
 * CopyDocumentFile copies only the document file, for the caller to change through the returned
 * TDocFile. Either way each file is recorded in Files and registered with Cleanup. Commit closes
 * the document and sets permissions. It makes every file durable before renaming any of them, and
 * whatever is not yet in place when the object is destroyed is removed.
 */
#include "DatabaseUpdate.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <random>
#include <system_error>

#include "CommandError.h"
#include "DatabaseAccess.h"
#include "Docfile.h"
#include "Files.h"
#include "StorageWriter.h"
#include "Text.h"

namespace fs = std::filesystem;

namespace {

// In the order the files are renamed into place.
constexpr std::array<const char16_t*, 3> kExtensions{u".dbt", u".dbi", u".dbo"};
// Temporary names read ".<Name>.vyrdb-new-<mark><ext>". The leading dot hides them and keeps them
// out of NewFilePermissions.
constexpr std::u16string_view kNewMark = u".vyrdb-new-";
constexpr std::size_t kRandomLength = 6;
// Marks of up to 16 letters or digits count as left files, more than the 6 random ones made here.
constexpr std::size_t kLongestLeftMark = 16;  // earlier writers marked theirs with a process id

std::string Utf8(std::u16string_view text) {
  return platform::ToUtf8(text);
}

std::string Shown(const DatabaseName& database) {
  return Utf8(DatabasePath(database));
}

bool IsLetterOrDigit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
         (unit >= u'a' && unit <= u'z');
}

// Six characters drawn from 62 letters and digits, with a generator seeded from random_device on
// each call.
std::u16string RandomMark() {
  static constexpr std::u16string_view kAlphabet =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::u16string mark;
  for (std::size_t i = 0; i < kRandomLength; ++i) mark += kAlphabet[pick(generator)];
  return mark;
}

// True for ".<name>.vyrdb-new-<letters or digits>.<dbo, dbt or dbi>".
bool IsLeftFileOf(std::u16string_view file, const std::u16string& name) {
  const std::u16string head = u"." + name + std::u16string(kNewMark);
  constexpr std::size_t kExtensionLength = 4;
  // Example: for Name "RU_VYR", the file ".RU_VYR.vyrdb-new-Ab12cD.dbo" has an 18-character head,
  // mark "Ab12cD" and extension ".dbo". The size check demands a mark of at least one character,
  // and the extension must match in case.
  if (!file.starts_with(head) || file.size() <= head.size() + kExtensionLength) return false;
  const std::u16string_view mark =
      file.substr(head.size(), file.size() - head.size() - kExtensionLength);
  const std::u16string_view extension = file.substr(file.size() - kExtensionLength);
  return mark.size() <= kLongestLeftMark &&
         std::all_of(mark.begin(), mark.end(), IsLetterOrDigit) &&
         std::any_of(kExtensions.begin(), kExtensions.end(),
                     [&](const char16_t* known) { return extension == known; });
}

// Removes what interrupted writers of the database left in its folder.
void RemoveLeftFiles(const DatabaseName& database, std::ostream* notices) {
  const fs::path folder =
      database.Folder.empty() ? fs::path(".") : platform::ToPath(database.Folder);
  std::error_code error;
  // A folder that cannot be read leaves the loop with nothing removed. A file that cannot be
  // removed is skipped without a notice.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (!IsLeftFileOf(platform::FromPath(entry.path().filename()), database.Name)) continue;
    std::error_code removeError;
    if (fs::remove(entry.path(), removeError) && notices) {
      *notices << "vyrdb: removed " << entry.path().string() << ", left by an interrupted write\n";
    }
  }
}

// The permissions of a new database file: readable by all (rw-r--r--) and
// never stricter than the database files already in its folder.
fs::perms NewFilePermissions(const DatabaseName& database) {
  // Starts from rw-r--r--. The mask takes only read and write bits, so execute and special bits of
  // neighbouring files are never copied. Example: a neighbouring .dbo with rw-rw-r-- adds group
  // write, giving rw-rw-r--.
  fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read;
  const fs::perms readWrite = fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::group_write |
                              fs::perms::others_read | fs::perms::others_write;
  const fs::path folder =
      database.Folder.empty() ? fs::path(".") : platform::ToPath(database.Folder);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::u16string name = platform::FromPath(entry.path().filename());
    // Dot files, including the lock file and left temporary files, do not count. Symbolic links
    // are skipped because symlink_status does not follow them.
    const bool databaseFile =
        !name.starts_with(u".") &&
        std::any_of(kExtensions.begin(), kExtensions.end(),
                    [&](const char16_t* extension) { return name.ends_with(extension); });
    std::error_code statusError;
    const fs::file_status status = fs::symlink_status(entry.path(), statusError);
    if (databaseFile && !statusError && fs::is_regular_file(status)) {
      permissions |= status.permissions() & readWrite;
    }
  }
  return permissions;
}

}  // namespace

bool AnyDatabaseFileExists(const DatabaseName& database) {
  for (const char16_t* extension : kExtensions) {
    std::error_code ignored;
    const fs::path file = platform::ToPath(database.Folder + database.Name + extension);
    // symlink_status counts a dangling link as existing, so such a link alone makes the set
    // present.
    if (fs::exists(fs::symlink_status(file, ignored))) return true;
  }
  return false;
}

std::u16string LockFilePath(const DatabaseName& database) {
  // Example: Folder "db/" and Name "RU_VYR" give "db/.RU_VYR.vyrdb-lock".
  return database.Folder + u"." + database.Name + u".vyrdb-lock";
}

DatabaseUpdate::DatabaseUpdate(const DatabaseName& database, bool wait, std::ostream* notices)
    : Database(database),
      TemporaryName(u"." + database.Name + std::u16string(kNewMark) + RandomMark()),
      Lock(LockFilePath(database)) {
  const std::string lockFile = Utf8(LockFilePath(database));
  // The first try does not block, so the wait notice is written only when another holder exists.
  platform::FileLock::State state = Lock.Take(false);
  if (state == platform::FileLock::State::Held && wait) {
    if (notices) {
      *notices << "vyrdb: waiting for another vyrdb to finish writing " << Shown(database)
               << " (lock file " << lockFile << ")\n"
               << std::flush;
    }
    state = Lock.Take(true);
  }
  // Still held after the blocking take, or held when not waiting, means busy, with exit code Busy.
  if (state == platform::FileLock::State::Held) {
    throw CommandError(Shown(database) + " is being written by another vyrdb (lock file " +
                           lockFile + "); try again later, or leave out --no-wait to wait for it",
                       ExitCode::Busy);
  }
  if (state == platform::FileLock::State::Failed) {
    throw CannotDo("cannot create or lock the lock file " + lockFile + ": " + Lock.Reason(),
                   Lock.Reason());
  }
  // Left files are removed only once the lock is held, so no other vyrdb taking this lock is still
  // writing them.
  RemoveLeftFiles(database, notices);
}

DatabaseUpdate::~DatabaseUpdate() {
  // The document copy is closed before its file is removed.
  Document.reset();
  RemoveWritten();
}

std::u16string DatabaseUpdate::TargetPath(const char16_t* extension) const {
  return Database.Folder + Database.Name + extension;
}

DatabaseUpdate::NewFile& DatabaseUpdate::Add(const char16_t* extension) {
  NewFile file{Database.Folder + TemporaryName + extension, TargetPath(extension)};
  // A path that Cleanup cannot register is reported as a folder path that is too long.
  if (!Cleanup.Add(file.Written)) {
    throw CommandError("cannot write " + Shown(Database) + ": the folder's path is too long");
  }
  Files.push_back(std::move(file));
  return Files.back();
}

void DatabaseUpdate::RemoveWritten() {
  for (const NewFile& file : Files) {
    std::error_code ignored;
    fs::remove(platform::ToPath(file.Written), ignored);
  }
  Files.clear();
  Cleanup.DropAll();
}

void DatabaseUpdate::WriteNewSet(std::int32_t group) {
  // All three files are recorded before the library writes them, so whatever a failed create
  // leaves is removed by the destructor.
  for (const char16_t* extension : kExtensions) Add(extension);
  std::u16string errorText;
  if (CreateInstalledDatabase(Database.Folder, TemporaryName, group, errorText) != 0) {
    throw CannotDo("cannot create " + Shown(Database) + ": " + StorageFailure(errorText),
                   StorageFailure(errorText));
  }
}

TDocFile& DatabaseUpdate::CopyDocumentFile() {
  const NewFile& file = Add(u".dbo");
  std::error_code error;
  // The installed .dbo is copied, not opened, so the set stays untouched until Commit renames the
  // copy. Only this one file is recorded, so only it is replaced.
  fs::copy_file(platform::ToPath(file.Target), platform::ToPath(file.Written), error);
  if (error) {
    throw CannotDo("cannot copy " + Utf8(file.Target) + " to write beside it: " + error.message(),
                   error.message());
  }
  Document = std::make_unique<TDocFile>(file.Written, 0);
  if (Document->GetStatus() != 0) {
    throw CommandError("cannot open the copy of " + Utf8(file.Target) + ": " +
                       StorageFailure(Document->GetErrorText()));
  }
  return *Document;
}

void DatabaseUpdate::Commit(bool replace) {
  if (Document) {
    // The status and error text are read before the reset, which closes the file.
    Document->Flush();
    const std::int32_t status = Document->GetStatus();
    const std::u16string errorText = Document->GetErrorText();
    Document.reset();
    if (status != 0) {
      throw CannotDo("cannot write " + Shown(Database) + ": " + StorageFailure(errorText),
                     StorageFailure(errorText));
    }
  }
  const fs::perms permissions = NewFilePermissions(Database);
  // Every file gets its permissions and is made durable before any rename, so a failure here
  // leaves the installed set as it was. A permissions error takes the place of a durability
  // failure in the message.
  for (const NewFile& file : Files) {
    std::error_code error;
    fs::permissions(platform::ToPath(file.Written), permissions, error);
    std::optional<std::string> failure = platform::MakeFileDurable(file.Written);
    if (error) failure = error.message();
    if (failure) throw CannotDo("cannot write " + Utf8(file.Written) + ": " + *failure, *failure);
  }
  // The renames follow kExtensions order, .dbt, .dbi and then .dbo, so the document file goes
  // last.
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::optional<std::string> failure =
        platform::MoveIntoPlace(Files[i].Written, Files[i].Target, replace);
    if (failure) {
      // Example: a failure at i = 2 erases the two files already in place. Files.front() is then
      // the one that failed, and the destructor removes only files that were not moved.
      Files.erase(Files.begin(), Files.begin() + static_cast<std::ptrdiff_t>(i));
      throw CannotDo("cannot put " + Utf8(Files.front().Target) + " in place: " + *failure,
                     *failure);
    }
  }
  // Clearing Files and Cleanup keeps the destructor from removing files that are now in place.
  Files.clear();
  Cleanup.DropAll();
}
