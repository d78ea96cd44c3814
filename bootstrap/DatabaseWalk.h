// The walk both bootstraps make over the installation's database list: each
// database opened read-only in list order, one at a time, until one of group 1
// serves. Single-threaded.
#pragma once

#include <functional>

class BootstrapHost;
class TDbClass;
class TOptionsDb;
struct DbEntry;

// Offers each database that opens with group 1 to `serve`, with its entry in
// the list, releasing it afterwards, until `serve` returns true; databases that
// do not open or are of another group are passed over silently. The host hears of every database
// opened and released (BootstrapHost::DatabaseExamined, DatabaseReleased).
// True when one served. A PlatformError raised by serve passes through.
bool UseFirstGroupOneDatabase(TOptionsDb& databases, BootstrapHost& host,
                              const std::function<bool(const DbEntry&, TDbClass&)>& serve);
