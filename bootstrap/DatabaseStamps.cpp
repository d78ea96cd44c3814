/*
 * Stamps the document, ids and dictionary files of a database found by its folder and name, and
 * compares a later stamp of the document file with an earlier one.
 */
#include "DatabaseStamps.h"

#include <algorithm>

bool IsSettled(const platform::FileStamp& stamp, std::int64_t recordedAt) {
  // Both times must be strictly older: with recordedAt at 10,000,000,000, each must be below
  // 8,000,000,000.
  return stamp.Modified < recordedAt - kCoarsestTimestampStep &&
         stamp.Changed < recordedAt - kCoarsestTimestampStep;
}

bool DatabaseStamps::IsComplete() const {
  return std::all_of(
      Files.begin(), Files.end(),
      [](const std::optional<platform::FileStamp>& file) { return file.has_value(); });
}

namespace {

constexpr std::u16string_view kDocumentExtension = u".dbo";

DatabaseStamps StampFiles(const std::u16string& base) {
  DatabaseStamps stamps;
  stamps.DocumentFile = base + std::u16string(kDocumentExtension);
  stamps.Files = {platform::StampOfFile(stamps.DocumentFile), platform::StampOfFile(base + u".dbt"),
                  platform::StampOfFile(base + u".dbi")};
  return stamps;
}

}  // namespace

DatabaseStamps StampDatabase(std::u16string_view folder, std::u16string_view name) {
  return StampFiles(std::u16string(folder) + std::u16string(name));
}

DatabaseStamps StampAgain(const DatabaseStamps& before) {
  const std::u16string_view document = before.DocumentFile;
  // DocumentFile ends in ".dbo" as StampFiles builds it, so cutting that off gives the base that
  // the other two names come from.
  return StampFiles(
      std::u16string(document.substr(0, document.size() - kDocumentExtension.size())));
}

bool DocumentFileUnchanged(const DatabaseStamps& before) {
  // False when the document file had no stamp before.
  return before.Files[0] && platform::StampOfFile(before.DocumentFile) == before.Files[0];
}
