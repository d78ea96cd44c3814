// TBdbClass: the common base of the database file classes (document, ids and
// dictionary files). It adds nothing to TBdbEnvl; this unit also holds the
// handle's three virtual operations (error text, compress, decompress).
#pragma once

#include "Bdbenvl.h"

class TBdbClass : public TBdbEnvl {
 public:
  using TBdbEnvl::TBdbEnvl;
};
