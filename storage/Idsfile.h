// TIdsFile: the ids file (".dbt") of an installed database. Opened exactly as
// a document file (it reads the descriptor record of its own file); it adds
// nothing. Owned by TDbClass; single-threaded.
#pragma once

#include "Docfile.h"

class TIdsFile : public TDocFile {
 public:
  using TDocFile::TDocFile;
};
