/*
 * A dictionary handle flushes its database as it is destroyed.
 */
#include "Dicfile.h"

TDicFile::~TDicFile() {
  Flush();
}
