// TDicFile: the dictionary file (".dbi") of an installed database: a plain
// database handle whose destructor flushes the database before closing it.
// Owned by TDbClass; single-threaded.
#pragma once

#include "Bdbclass.h"

class TDicFile : public TBdbClass {
 public:
  using TBdbClass::TBdbClass;
  // Flushes (a failure is only recorded), then the handle closes.
  ~TDicFile() override;
};
