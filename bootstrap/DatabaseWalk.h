// The walk both bootstraps make over the installation's database list: each
// database opened read-only in list order, one at a time, until one of group 1
// serves. A database that another program writes meanwhile is read again, a
// few times at most, so that nothing read across a change is used.
// Single-threaded.
#pragma once

#include <functional>

class BootstrapHost;
class DatabaseRead;
class TDbClass;
class TOptionsDb;
struct DbEntry;

// Offers each database that opens with group 1 to `serve`, with its entry in
// the list and the attempt it is read in, releasing it afterwards, until
// `serve` returns true; databases that do not open or are of another group
// are passed over silently. A database is stamped before it opens; it is
// opened again, after a short wait and within a few attempts (see
// DatabaseRead), when its files changed meanwhile or when its open failed as
// a writer at work explains, and when `serve` throws DatabaseChanged. The host
// hears of every database opened and released (BootstrapHost::DatabaseExamined,
// DatabaseReleased) and of the one that served (DatabaseServed, before its
// release). True when one served. A PlatformError raised by serve
// passes through.
bool UseFirstGroupOneDatabase(
    TOptionsDb& databases, BootstrapHost& host,
    const std::function<bool(const DbEntry&, TDbClass&, const DatabaseRead&)>& serve);
