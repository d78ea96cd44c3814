// Opening the installed database a command works on, and turning the storage
// library's two-line error texts into the one-line messages of the tool,
// which name the file and the system's reason.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "DatabaseName.h"
#include "Text.h"

class TDbClass;

// The set opened (writable: for store), or CommandError "cannot open <DB>:
// <file>: <reason>" (NoPermission when the system denied access).
std::unique_ptr<TDbClass> OpenDatabase(const DatabaseName& database, bool writable);

// Why an operation of the storage library failed, from its error text
// ("Error File <file> ( <n> )", a line feed, the library call and the
// reason): "<file>: <reason>", fit for a terminal (Printable). A text of
// another form is given whole on one line.
std::string StorageFailure(std::u16string_view errorText);

// Names read from a database are shown as platform::Printable gives them.
using platform::Printable;
