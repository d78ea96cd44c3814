#include "DatabaseRead.h"

#include <algorithm>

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

bool DatabaseRead::Confirm(bool readFailed) const {
  const bool changed = !Unchanged();
  if (!Last && (changed || (readFailed && ShowsRecentChange()))) throw DatabaseChanged();
  return !changed;
}

bool DatabaseRead::OpenToBeRepeated(bool failed) const {
  if (Last) return false;
  return StampAgain(Stamps) != Stamps || (failed && ShowsRecentChange());
}
