// The commands of the admin tool as functions over parsed options. Each writes
// its report to out and raises CommandError (one line) when it fails; nothing
// is left half-written on disk. The commands that write a database (create,
// store, sign) do so through DatabaseUpdate: one writer at a time, the others
// waiting (NoWait: refused), and readers see the old database or the new one.
// notices, when given, is told that such a command waits for another writer.
// Single-threaded.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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
void StoreCommand(const StoreOptions& options, std::ostream& out, std::ostream* notices = nullptr);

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
// progress: where to draw a progress bar for large files, or null for none.
void ExtractCommand(const ExtractOptions& options, std::ostream& out, std::ostream* progress);

struct InfoOptions {
  std::string Database;
};
void InfoCommand(const InfoOptions& options, std::ostream& out);

// The name `check` takes the program as when no --as is given.
inline constexpr const char* kDefaultCheckedProgram = "Vyr6";

struct CheckOptions {
  std::string ProgramFolder;
  std::string As = kDefaultCheckedProgram;  // a launcher role name, or "Tavra7"
};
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
void SignCommand(const SignOptions& options, std::ostream& out, std::ostream* notices = nullptr);

struct VerifyOptions {
  std::string Database;
  std::string PublicKey;  // base64
};
// Raises CommandError unless the record holds and every stored file is signed as it is.
void VerifyCommand(const VerifyOptions& options, std::ostream& out);
