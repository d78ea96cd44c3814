#include "StoredFileCopy.h"

#include <string>

#include "BootstrapHost.h"
#include "Dbclass.h"
#include "MemoryStream.h"
#include "Text.h"

bool IsLibraryName(std::u16string_view name) {
  const std::size_t dot = name.rfind(u'.');
  return dot != std::u16string_view::npos && platform::ToLowerAscii(name.substr(dot)) == u".dll";
}

CopyOutcome CopyStoredFileOut(BootstrapHost& host, TDbClass& database,
                              platform::MemoryStream& buffer, std::u16string_view name,
                              std::u16string_view homeDir) {
  if (!platform::IsPlainFileName(name)) return CopyOutcome::Refused;
  std::u16string target(homeDir);
  target += name;
  if (host.FileExists(target) && !host.RemoveFile(target)) return CopyOutcome::InUse;
  buffer.Clear();
  if (database.ReadFile(buffer, name, 0) != 0 || buffer.Size() == 0) {
    return CopyOutcome::NotReadable;
  }
  host.SaveFile(target, buffer);
  buffer.Clear();
  return CopyOutcome::Written;
}
