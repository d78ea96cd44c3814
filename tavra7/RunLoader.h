// The bootstrap of Tavra7: makes the home and temporary folders, writes the
// loader's two settings files, copies "Lumb.Loader.exe" and the stored
// libraries out of the first group-1 database that yields the loader, and
// starts the loader with the window's choice. Every effect outside its own
// objects goes through the BootstrapHost, so a dry run can replay it.
#pragma once

#include <string>

#include "LoaderParameters.h"

class BootstrapHost;

struct LoaderContext {
  std::u16string ExeDir;     // program folder, ending in the separator
  std::u16string DbIniPath;  // the database list file, "Vyr7.db.ini"
  std::u16string HomeDir;    // ends in the separator
  std::u16string TempDir;    // ends in the separator
  // "PublisherKey" of the program's own section; empty: no publisher check.
  std::u16string PublisherKey = {};
};

// False when the publisher key is not valid (nothing is done), a folder cannot
// be made, the database list is empty, or no group-1 database yielded the
// loader (each with its message). Under the publisher check a database whose
// signature record does not hold is passed over (one older than the newest
// accepted before, or one of the first layout, with a message), and so is one
// whose loader is not signed or does not match; a loader or library left in
// the home folder that the record does not vouch for is removed, and one that
// cannot be means false with the message "Не могу удалить <path>". True when
// the loader was started, and when it was missing after the extraction (with
// a message); false with a message when the system refused to start it.
// Platform errors (a settings file or an extracted file that cannot be
// written) are raised as platform::PlatformError and not caught here.
bool RunLoader(const LoaderContext& context, const LoaderChoice& choice, BootstrapHost& host);
