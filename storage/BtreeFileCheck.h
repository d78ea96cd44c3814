// A look at a Berkeley DB Btree file before the library opens it: the
// metadata page and the root page header that the library trusts (and divides
// by) are checked against each other and the file's size, so that a damaged
// file is refused with a reason instead of taking the process down. The
// checked fields are listed in doc/formats.md. Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>

// The reason why the file cannot be handed to the library, as one sentence;
// empty when the checked fields are sound, and also when the file does not
// exist (the library reports that itself). emptyIsNew: a file of 0 bytes is
// one the open will initialise (DB_CREATE), not a damaged one.
std::u16string CheckBtreeFile(const std::filesystem::path& path, bool emptyIsNew);
