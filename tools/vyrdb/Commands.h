// The commands of the admin tool as functions over parsed options. Each writes
// its report to out and raises CommandError (one line, with the exit code:
// a finding, a usage error, or what it could not do) when it does not
// succeed; nothing is left half-written on disk. The commands that write a
// database (create, store, sign) do so through DatabaseUpdate: one writer at a
// time, the others waiting (NoWait: refused), and readers see the old
// database or the new one. notices, when given, is told that such a command
// waits for another writer. The commands that can take long draw their
// progress on the display. With Json the reporting commands write one JSON
// value, in the shape the help of their --json option gives. Single-threaded.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "ProgressBar.h"

struct CreateOptions {
  std::string Database;  // DIR/NAME
  std::int32_t Group = 1;
  bool Force = false;  // replace an existing set
  bool NoWait = false;
};
void CreateCommand(const CreateOptions& options, std::ostream& out,
                   std::ostream* notices = nullptr);

struct StoreOptions {
  std::string Database;
  std::vector<std::string> Files;
  std::string As;  // stored name for a single file; empty: the file's own name
  bool NoWait = false;
};
void StoreCommand(const StoreOptions& options, std::ostream& out, std::ostream* notices = nullptr,
                  const ProgressDisplay& progress = {});

struct ListOptions {
  std::string Database;
  bool Json = false;
};
void ListCommand(const ListOptions& options, std::ostream& out);

struct ExtractOptions {
  std::string Database;
  std::string Name;
  std::string Output;  // empty: the stored name in the current folder
};
void ExtractCommand(const ExtractOptions& options, std::ostream& out,
                    const ProgressDisplay& progress = {});

struct InfoOptions {
  std::string Database;
  bool Json = false;
};
// Raises CommandError after its report when the database does not open.
void InfoCommand(const InfoOptions& options, std::ostream& out);

// The name `check` and `log` take the program as when no --as is given.
inline constexpr const char* kDefaultCheckedProgram = "Vyr6";

struct CheckOptions {
  std::string ProgramFolder;
  std::string As = kDefaultCheckedProgram;  // a launcher role name, or "Tavra7"
  bool Json = false;
};
// A finding (ExitCode::Finding) after its report when the program would start
// nothing.
void CheckCommand(const CheckOptions& options, std::ostream& out);

struct KeygenOptions {
  std::string SecretFile;
};
// Prints the public key in base64.
void KeygenCommand(const KeygenOptions& options, std::ostream& out);

struct SignOptions {
  std::string Database;
  std::string KeyFile;
  std::optional<std::uint64_t> Sequence;  // none: one above the record found
  bool NoWait = false;
};
void SignCommand(const SignOptions& options, std::ostream& out, std::ostream* notices = nullptr,
                 const ProgressDisplay& progress = {});

struct VerifyOptions {
  std::string Database;
  std::string PublicKey;  // base64
  bool Json = false;
};
// A finding after its report unless the record holds and every stored file is
// signed as it is.
void VerifyCommand(const VerifyOptions& options, std::ostream& out,
                   const ProgressDisplay& progress = {});

struct LogOptions {
  std::string ProgramFolder;
  std::string As = kDefaultCheckedProgram;
  int Starts = 1;  // how many of the last starts
};
// Prints the lines of the last starts that the program's start log in its home
// folder holds; a finding when the last one did not end with its program
// started.
void LogCommand(const LogOptions& options, std::ostream& out);
