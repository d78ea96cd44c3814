// One attempt at reading an installed database that another program may be
// writing meanwhile: the stamps its files showed before it was opened, and
// the rule that decides, after each read, whether what was read may be used,
// whether the database is to be read again, or whether the failure stands.
// Plain value; single-threaded, like the bootstraps, but for the stamps
// UnchangedFromNow takes on a thread of its own.
#pragma once

#include <cstdint>
#include <future>

#include "DatabaseStamps.h"

// Thrown by DatabaseRead::Confirm when the database is to be read again: the
// database walk catches it, waits a little and opens the database anew.
struct DatabaseChanged {};

class DatabaseRead {
 public:
  // Stamps the database's files now; `last`: no further attempt follows.
  DatabaseRead(std::u16string_view folder, std::u16string_view name, bool last);

  const DatabaseStamps& Before() const { return Stamps; }
  // The moment taken just before the stamps: they were what they are as of then.
  std::int64_t Moment() const { return StampedAt; }
  bool IsLast() const { return Last; }

  // True when the document file still shows its stamp from before the open,
  // so what was read from it may be used (if the read itself went well).
  // Throws DatabaseChanged, unless this is the last attempt, when the file
  // changed, or when the read failed while the database's files show a
  // recent change (a writer at work explains the failure). False on the last
  // attempt when the file changed: nothing read may be used.
  bool Confirm(bool readFailed) const { return Confirm(readFailed, Unchanged()); }
  // Confirm with the answer of Unchanged() taken once the read was done.
  bool Confirm(bool readFailed, bool unchanged) const;
  // True when the document file still shows its stamp from before the open;
  // never throws.
  bool Unchanged() const;
  // Unchanged(), asked on another thread from now on: on a share the stamp
  // waits a round trip behind the reads in flight, which the caller need not
  // wait out. Asked on get() when no thread can be had.
  std::shared_future<bool> UnchangedFromNow() const;

  // True when any of the database's files changed since Before, or when
  // `failed` (the open failed) while they show a recent change: the open
  // is to be tried again, unless this is the last attempt.
  bool OpenToBeRepeated(bool failed) const;

 private:
  // True when a file's times lie within the coarsest timestamp step of now,
  // or ahead of it.
  bool ShowsRecentChange() const;

  DatabaseStamps Stamps;
  std::int64_t StampedAt;
  bool Last;
};
