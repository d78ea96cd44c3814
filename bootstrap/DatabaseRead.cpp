/*
 * Stamps a database when constructed and judges later stamps against those, answering whether a
 * read may be used or the open is to be tried again. On the last attempt no repeat is asked for
 * and nothing is thrown.
 */
#include "DatabaseRead.h"

#include <algorithm>

#include "RunBeside.h"

DatabaseRead::DatabaseRead(std::u16string_view folder, std::u16string_view name, bool last)
    : StampedAt(platform::StampClockNow()), Last(last) {
  Stamps = StampDatabase(folder, name);
}

bool DatabaseRead::ShowsRecentChange() const {
  const std::int64_t now = platform::StampClockNow();
  return std::any_of(Stamps.Files.begin(), Stamps.Files.end(),
                     [now](const std::optional<platform::FileStamp>& file) {
                       return file && !IsSettled(*file, now);
                     });
}

bool DatabaseRead::Unchanged() const {
  return DocumentFileUnchanged(Stamps);
}

std::shared_future<bool> DatabaseRead::UnchangedFromNow() const {
  // The stamps are copied into the task, so its answer does not depend on this object staying
  // alive.
  return platform::RunBeside([before = Stamps] { return DocumentFileUnchanged(before); }).share();
}

bool DatabaseRead::Confirm(bool readFailed, bool unchanged) const {
  const bool changed = !unchanged;
  if (!Last && (changed || (readFailed && ShowsRecentChange()))) throw DatabaseChanged();
  return !changed;
}

bool DatabaseRead::OpenToBeRepeated(bool failed) const {
  if (Last) return false;
  return StampAgain(Stamps) != Stamps || (failed && ShowsRecentChange());
}
