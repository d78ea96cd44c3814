#include "DatabaseWalk.h"

#include "BootstrapHost.h"
#include "Dbclass.h"
#include "Optionsdb.h"

bool UseFirstGroupOneDatabase(TOptionsDb& databases, BootstrapHost& host,
                              const std::function<bool(const DbEntry&, TDbClass&)>& serve) {
  TMList<DbEntry>& list = databases.GetList();
  for (DbEntry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    bool served = false;
    {
      TDbClass database(entry->PathDb, entry->Name, false);
      host.DatabaseExamined(*entry, database);
      served = database.GetStatus() == 0 && database.GetDescriptor().Group() == 1 &&
               serve(*entry, database);
    }
    host.DatabaseReleased(*entry);
    if (served) return true;
  }
  return false;
}
