#include "DatabaseWalk.h"

#include <array>
#include <chrono>
#include <thread>

#include "BootstrapHost.h"
#include "DatabaseRead.h"
#include "Dbclass.h"
#include "Optionsdb.h"

namespace {

// The waits before the second and the later attempts: a writer that is done
// within them is never noticed by the user.
constexpr std::array<std::chrono::milliseconds, 3> kWaitsBeforeAttempt{
    std::chrono::milliseconds(100), std::chrono::milliseconds(300), std::chrono::milliseconds(800)};

// Opens the database of the entry once and offers it to serve when it is of
// group 1; true when it is to be opened again.
bool Attempt(const DbEntry& entry, BootstrapHost& host, const DatabaseRead& read,
             const std::function<bool(const DbEntry&, TDbClass&, const DatabaseRead&)>& serve,
             bool& served) {
  TDbClass database(entry.PathDb, entry.Name, false);
  host.DatabaseExamined(entry, database);
  const bool opened = database.GetStatus() == 0;
  if (read.OpenToBeRepeated(!opened)) return true;
  if (!opened || database.GetDescriptor().Group() != 1) return false;
  try {
    served = serve(entry, database, read);
  } catch (const DatabaseChanged&) {
    return true;
  }
  return false;
}

}  // namespace

bool UseFirstGroupOneDatabase(
    TOptionsDb& databases, BootstrapHost& host,
    const std::function<bool(const DbEntry&, TDbClass&, const DatabaseRead&)>& serve) {
  TMList<DbEntry>& list = databases.GetList();
  for (DbEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    bool served = false;
    for (std::size_t attempt = 0;; ++attempt) {
      const DatabaseRead read(entry->PathDb, entry->Name, attempt == kWaitsBeforeAttempt.size());
      const bool again = Attempt(*entry, host, read, serve, served);
      if (served) host.DatabaseServed(*entry);
      host.DatabaseReleased(*entry);
      if (!again) break;
      std::this_thread::sleep_for(kWaitsBeforeAttempt[attempt]);
    }
    if (served) return true;
  }
  return false;
}
