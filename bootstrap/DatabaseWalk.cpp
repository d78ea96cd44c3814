#include "DatabaseWalk.h"

#include <array>
#include <chrono>
#include <thread>

#include "BootstrapHost.h"
#include "DatabaseRead.h"
#include "DatabaseStamps.h"
#include "Dbclass.h"
#include "Optionsdb.h"

namespace {

using std::chrono::milliseconds;

// Before the second and each later attempt: at least the first wait, and then,
// up to the second, until the database's files stopped changing for a moment,
// so that a writer at work is let finish. A writer done within them is never
// noticed by the user; all of them stay within 2 s.
struct Wait {
  milliseconds Least;
  milliseconds Most;
};
constexpr std::array<Wait, 3> kWaitsBeforeAttempt{Wait{milliseconds(50), milliseconds(300)},
                                                  Wait{milliseconds(100), milliseconds(600)},
                                                  Wait{milliseconds(200), milliseconds(1000)}};
constexpr milliseconds kQuietMoment{40};

void WaitForQuiet(const DbEntry& entry, const Wait& wait) {
  std::this_thread::sleep_for(wait.Least);
  const auto deadline = std::chrono::steady_clock::now() + (wait.Most - wait.Least);
  DatabaseStamps last = StampDatabase(entry.PathDb, entry.Name);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kQuietMoment);
    DatabaseStamps now = StampDatabase(entry.PathDb, entry.Name);
    if (now == last) return;
    last = std::move(now);
  }
}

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
      WaitForQuiet(*entry, kWaitsBeforeAttempt[attempt]);
    }
    if (served) return true;
  }
  return false;
}
