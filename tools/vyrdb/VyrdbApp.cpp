#include "VyrdbApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string>

#include "CommandError.h"
#include "Commands.h"

namespace {

constexpr const char* kDatabaseHelp =
    "installed database: its path without extension (DIR/NAME for DIR/NAME.dbo, .dbt, .dbi)";
constexpr const char* kNoWaitHelp =
    "fail at once when another vyrdb is writing the database, instead of waiting for it";

// Every failure is one line on standard error.
void ReportFailure(std::ostream& err, std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  err << "vyrdb: " << message << '\n';
}

struct ParsedCommands {
  CreateOptions Create;
  StoreOptions Store;
  ListOptions List;
  ExtractOptions Extract;
  InfoOptions Info;
  CheckOptions Check;
  KeygenOptions Keygen;
  SignOptions Sign;
  VerifyOptions Verify;
};

}  // namespace

int RunVyrdb(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             std::ostream* progress) {
  ParsedCommands options;
  CLI::App app{
      "vyrdb: creates, fills, lists, extracts from, inspects, signs and verifies installed "
      "databases, and checks what a program would do in an installation.",
      "vyrdb"};
  app.require_subcommand(1);

  CLI::App* create = app.add_subcommand(
      "create", "Creates the three files of an installed database with a descriptor record.");
  create->add_option("DB", options.Create.Database, kDatabaseHelp)->required();
  create->add_option("--group", options.Create.Group, "database group (1 supplies the programs)")
      ->required();
  create->add_flag("--force", options.Create.Force, "replace an existing database of that name");
  create->add_flag("--no-wait", options.Create.NoWait, kNoWaitHelp);

  CLI::App* store = app.add_subcommand(
      "store", "Stores files under their lower-cased names, replacing older versions whole.");
  store->add_option("DB", options.Store.Database, kDatabaseHelp)->required();
  store->add_option("FILE", options.Store.Files, "files to store")->required();
  store->add_option("--as", options.Store.As,
                    "stored name for a single FILE (at most 31 units, a plain file name)");
  store->add_flag("--no-wait", options.Store.NoWait, kNoWaitHelp);

  CLI::App* list = app.add_subcommand(
      "list",
      "Lists the stored files with their size in bytes, their chunk count and whether the "
      "signature record lists them with these bytes (yes, changed, no; - without a record; "
      "the signature itself is checked by verify).");
  list->add_option("DB", options.List.Database, kDatabaseHelp)->required();
  list->add_flag("--json", options.List.Json, "print a JSON array instead of a table");

  CLI::App* extract = app.add_subcommand("extract", "Copies one stored file out, byte for byte.");
  extract->add_option("DB", options.Extract.Database, kDatabaseHelp)->required();
  extract->add_option("NAME", options.Extract.Name, "stored name (A-Z match in lower case)")
      ->required();
  extract->add_option("-o,--output", options.Extract.Output,
                      "file to write (default: the stored name in the current folder); an "
                      "existing folder receives the stored name");

  CLI::App* info = app.add_subcommand(
      "info", "Shows why a database does not open, or its group and descriptor fields.");
  info->add_option("DB", options.Info.Database, kDatabaseHelp)->required();

  CLI::App* check = app.add_subcommand(
      "check",
      "Shows what a program would do in an installation, writing nothing: its folders, the "
      "database list, each database's status or group, the database it picks, the files a "
      "warm start would keep unchanged and those it would write, and the program it starts, or "
      "the message it shows. Warns when programs that share a home folder differ in their "
      "\"PublisherKey\", and of an empty \"PublisherKey\" entry.");
  check
      ->add_option("PROGRAM_FOLDER", options.Check.ProgramFolder,
                   "the installation's program folder (holding its .prog.ini and .db.ini files)")
      ->required();
  check->add_option(
      "--as", options.Check.As,
      std::string("the name the program runs under, without \".exe\": \"Tavra7\" for the "
                  "Tavra7 program; \"Vyr6\", \"Vyr67\", \"Tavra6\", \"Tavra67\" for "
                  "those roles of the launcher; any other name for its Lumb role. "
                  "Default: ") +
          kDefaultCheckedProgram + " (the launcher's Lumx retrieval role)");

  CLI::App* keygen = app.add_subcommand(
      "keygen",
      "Makes a publisher key pair: writes the secret key (readable by you alone; an existing "
      "file is never replaced) and prints the public key in base64 for \"PublisherKey\".");
  keygen->add_option("SECRET_FILE", options.Keygen.SecretFile, "the secret key file to create")
      ->required();

  CLI::App* sign = app.add_subcommand(
      "sign",
      "Signs every stored file (size and BLAKE2b-256 of its bytes) and the database's group, "
      "stores the signature record \"vyr.signatures\" in the database and prints each file it "
      "vouches for. Its sequence number is the signing clock's UTC date and time "
      "(YYYYMMDDhhmmss), or one above the record found if this key signed it and it is higher. "
      "Refuses a key file that others than its owner may read or write.");
  sign->add_option("DB", options.Sign.Database, kDatabaseHelp)->required();
  sign->add_option("--key", options.Sign.KeyFile, "the secret key file made by keygen")->required();
  sign->add_option("--sequence", options.Sign.Sequence,
                   "the sequence number to sign with, above the record found if this key "
                   "signed it (one number for the databases of one release)");
  sign->add_flag("--no-wait", options.Sign.NoWait, kNoWaitHelp);

  CLI::App* verify = app.add_subcommand(
      "verify",
      "Checks the signature record with a public key and each stored file against it: signed "
      "(matches), changed, not signed, missing. Exit code 1 unless every file is signed.");
  verify->add_option("DB", options.Verify.Database, kDatabaseHelp)->required();
  verify->add_option("--public", options.Verify.PublicKey, "the public key in base64")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help, out, err);
  } catch (const CLI::ParseError& error) {
    ReportFailure(err, std::string(error.what()) + " (see vyrdb --help)");
    return error.get_exit_code() == 0 ? 1 : error.get_exit_code();
  }

  try {
    if (create->parsed()) CreateCommand(options.Create, out, &err);
    if (store->parsed()) StoreCommand(options.Store, out, &err);
    if (list->parsed()) ListCommand(options.List, out);
    if (extract->parsed()) ExtractCommand(options.Extract, out, progress);
    if (info->parsed()) InfoCommand(options.Info, out);
    if (check->parsed()) CheckCommand(options.Check, out);
    if (keygen->parsed()) KeygenCommand(options.Keygen, out);
    if (sign->parsed()) SignCommand(options.Sign, out, &err);
    if (verify->parsed()) VerifyCommand(options.Verify, out);
  } catch (const std::exception& error) {
    out.flush();
    ReportFailure(err, error.what());
    return 1;
  } catch (...) {
    out.flush();
    ReportFailure(err, "unexpected failure");
    return 1;
  }
  return 0;
}
