/*
 * Builds the vyrdb command line with CLI11 and runs the one command it names. RunVyrdb binds every
 * command's options into a ParsedCommands value through DefineCommands. It then screens the first
 * argument with MistypedCommand, so an unknown command gets a suggestion, and lets CLI11 parse.
 * RunCommand then calls the command function whose subcommand was parsed. Every failure, whether
 * from the screen, the parser or a thrown exception, ends in ReportFailure, which writes one line
 * to err and returns the exit code of its kind; only a normal return of the command yields 0.
 */
#include "VyrdbApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CommandError.h"
#include "CommandSuggestion.h"
#include "Commands.h"
#include "PlatformError.h"
#include "VyrVersion.h"

namespace {

// Shared by the DB argument of create, store, list, extract, info, sign and verify, so each
// accepts the bare path or any of the three file paths.
constexpr const char* kDatabaseHelp =
    "installed database: its path without extension (DIR/NAME for DIR/NAME.dbo, .dbt, .dbi), "
    "or the path of one of its three files";
// Shared by create, store and sign, the commands that take --no-wait.
constexpr const char* kNoWaitHelp =
    "fail at once (exit code 5) when another vyrdb is writing the database, instead of waiting "
    "for it";
constexpr const char* kProgramFolderHelp =
    "the installation's program folder (holding its .prog.ini and .db.ini files)";
// Set as the footer of the top-level help; tests look for its opening words in the output of vyrdb
// --help.
constexpr const char* kExitStatus =
    "Exit status: 0 done; 1 a finding (verify: a file is not as signed; check: the program would "
    "start nothing; log: its last start started nothing); 2 a usage error; 3 could not do it (a "
    "file or database that does not open, or cannot be read or written); 4 the system denied "
    "access; 5 another vyrdb is writing the database (--no-wait).";

// The arguments of a command about a program of an installation (check, log).
void AddProgramArguments(CLI::App* command, std::string& programFolder, std::string& as) {
  // Positional and required; --as stays optional, and its help names kDefaultCheckedProgram as the
  // default, which tests expect to read as Vyr6.
  command->add_option("PROGRAM_FOLDER", programFolder, kProgramFolderHelp)->required();
  command->add_option(
      "--as", as,
      std::string("the name the program runs under, without \".exe\": \"Tavra7\" for the "
                  "Tavra7 program; \"Vyr6\", \"Vyr67\", \"Tavra6\", \"Tavra67\" for those "
                  "roles of the launcher; any other name for its Lumb role. Default: ") +
          kDefaultCheckedProgram + " (the launcher's Lumx retrieval role)");
}

// Every failure is one line on standard error.
int ReportFailure(std::ostream& err, std::string message, ExitCode code) {
  // Newlines become spaces so err gets exactly one line per failure, as tests count: a message
  // "bad\nvalue" is written as "vyrdb: bad value".
  std::replace(message.begin(), message.end(), '\n', ' ');
  err << "vyrdb: " << message << '\n';
  return static_cast<int>(code);
}

// One options struct per command; CLI11 writes parsed values straight into these fields, so the
// value must outlive both app.parse and RunCommand, as the local in RunVyrdb does.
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
  LogOptions Log;
};

// Defines the commands on app, their options landing in options.
void DefineCommands(CLI::App& app, ParsedCommands& options) {
  CLI::App* create = app.add_subcommand(
      "create", "Creates the three files of an installed database with a descriptor record.");
  create->add_option("DB", options.Create.Database, kDatabaseHelp)->required();
  create->add_option("--group", options.Create.Group, "database group (1 supplies the programs)")
      ->required();
  create->add_flag("--force", options.Create.Force, "replace an existing database of that name");
  create->add_flag("--no-wait", options.Create.NoWait, kNoWaitHelp);

  CLI::App* store = app.add_subcommand(
      "store",
      "Stores files under their lower-cased names, replacing older versions whole; on a "
      "terminal a progress bar shows the compression of large files.");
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
  list->add_flag("--json", options.List.Json,
                 "print a JSON array instead of the table: [{name, size, chunks, signed}]");

  CLI::App* extract = app.add_subcommand(
      "extract",
      "Copies one stored file out, byte for byte; on a terminal a progress bar shows a long "
      "read.");
  extract->add_option("DB", options.Extract.Database, kDatabaseHelp)->required();
  extract->add_option("NAME", options.Extract.Name, "stored name (A-Z match in lower case)")
      ->required();
  extract->add_option("-o,--output", options.Extract.Output,
                      "file to write (default: the stored name in the current folder); an "
                      "existing folder receives the stored name");

  CLI::App* info = app.add_subcommand(
      "info", "Shows why a database does not open, or its group and descriptor fields.");
  info->add_option("DB", options.Info.Database, kDatabaseHelp)->required();
  info->add_flag("--json", options.Info.Json,
                 "print a JSON object instead: {database, files, opens, status, reason, group, "
                 "descriptor: [{offset, width, text or number or nonzero_bytes}]}");

  CLI::App* check = app.add_subcommand(
      "check",
      "Shows what a program would do in an installation, writing nothing: its folders, the "
      "database list, each database's status or group, the database it picks, the files a "
      "warm start would keep unchanged and those it would write, and the program it starts, or "
      "the message it shows. Warns when programs that share a home folder differ in their "
      "\"PublisherKey\", and of an empty \"PublisherKey\" entry. Exit code 1 when it would "
      "start no program.");
  // check and log take the same PROGRAM_FOLDER and --as through AddProgramArguments, each bound to
  // its own option fields.
  AddProgramArguments(check, options.Check.ProgramFolder, options.Check.As);
  check->add_flag("--json", options.Check.Json,
                  "print a JSON object instead: {program, settings: {file, exists, section}, "
                  "home_folder, temporary_folder, database_list: {file, exists}, databases: "
                  "[{name, folder, opens, group, reason}], warnings, steps, picked, kept, written, "
                  "outcome, message, error}");

  CLI::App* log = app.add_subcommand(
      "log",
      "Shows the lines of the last start of a program from its start log, Vyr.log in the home "
      "folder it uses: the settings it read, each database opened or passed over and why, "
      "each file kept or written and why, the program it started or why not, and the times. "
      "Exit code 1 when that start started no program.");
  AddProgramArguments(log, options.Log.ProgramFolder, options.Log.As);
  log->add_option("--starts", options.Log.Starts,
                  "how many of the last starts to show (default 1)");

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
  verify->add_flag("--json", options.Verify.Json,
                   "print a JSON object instead: {database, record: {database, group, sequence}, "
                   "problem, files: [{name, state}], verified}");
}

// A first argument that names no command: the usage error, with the nearest
// command when one is near. Empty when the arguments begin well.
std::string MistypedCommand(int argc, const char* const* argv, const CLI::App& app) {
  // Names come in definition order, so the no-command message lists them as create, store, list,
  // extract, info, check, log, keygen, sign, verify.
  std::vector<std::string> commands;
  for (const CLI::App* command : app.get_subcommands({})) commands.push_back(command->get_name());
  // No argument after the program name gives a usage error listing every command, in place of
  // CLI11's own message.
  if (argc < 2) {
    std::string list;
    // The separator goes only between names, so none leads or trails.
    for (const std::string& command : commands) list += (list.empty() ? "" : ", ") + command;
    return "give a command: " + list + " (see vyrdb --help)";
  }
  const std::string word = argv[1];
  // Options such as --help or --version, and exact command names, go on to CLI11; only an unknown
  // bare word is reported here.
  if (word.starts_with('-') ||
      std::find(commands.begin(), commands.end(), word) != commands.end()) {
    return "";
  }
  // There is no suggestion when nothing is near: "lsit" gets "did you mean 'list'?", while
  // "frobnicate" gets only the bare message.
  const std::optional<std::string> nearest = NearestCommand(word, commands);
  return "'" + word + "' is not a vyrdb command" +
         (nearest ? "; did you mean '" + *nearest + "'?" : "") + " (see vyrdb --help)";
}

void RunCommand(const CLI::App& app, const ParsedCommands& options, std::ostream& out,
                std::ostream& err, const ProgressDisplay& progress) {
  // get_subcommand throws for a name that was never defined, so these names must match those in
  // DefineCommands.
  const auto parsed = [&](const char* name) { return app.get_subcommand(name)->parsed(); };
  // With require_subcommand(1), exactly one command has been parsed, so exactly one call in this
  // chain runs; only create, store and sign also receive err.
  if (parsed("create")) CreateCommand(options.Create, out, &err);
  if (parsed("store")) StoreCommand(options.Store, out, &err, progress);
  if (parsed("list")) ListCommand(options.List, out);
  if (parsed("extract")) ExtractCommand(options.Extract, out, progress);
  if (parsed("info")) InfoCommand(options.Info, out);
  if (parsed("check")) CheckCommand(options.Check, out);
  if (parsed("log")) LogCommand(options.Log, out);
  if (parsed("keygen")) KeygenCommand(options.Keygen, out);
  if (parsed("sign")) SignCommand(options.Sign, out, &err, progress);
  if (parsed("verify")) VerifyCommand(options.Verify, out, progress);
}

}  // namespace

// options is declared before app because the options bound in app refer into it, and app is
// destroyed first.
int RunVyrdb(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
             const ProgressDisplay& progress) {
  ParsedCommands options;
  // The second argument is the name CLI11 prints in usage lines such as "Usage: vyrdb create",
  // which tests look for.
  CLI::App app{
      "vyrdb: creates, fills, lists, extracts from, inspects, signs and verifies installed "
      "databases, checks what a program would do in an installation, and shows the log of its "
      "last start.",
      "vyrdb"};
  // Exactly one command is required; CLI11 throws on none or on more, and that is caught below as
  // a usage error.
  app.require_subcommand(1);
  // Prints the two-line text and exits 0 through the CallForVersion catch below; tests compare
  // this text in full.
  app.set_version_flag(
      "--version",
      std::string("vyrdb ") + kVyrVersion + "\nTavra7 and Vyr6 of this build: " + kVyrVersion,
      "print the version of vyrdb and of the programs built with it");
  DefineCommands(app, options);
  // After the commands, which would take it over: it is said once.
  app.footer(kExitStatus);

  // Runs before parsing so a mistyped or missing command gets the friendlier line, with exit code
  // Usage, which the footer numbers 2.
  if (const std::string mistyped = MistypedCommand(argc, argv, app); !mistyped.empty()) {
    return ReportFailure(err, mistyped, ExitCode::Usage);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // Help and version are not failures: app.exit prints them to out and returns 0.
    return app.exit(help, out, err);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version, out, err);
  } catch (const CLI::ParseError& error) {
    // Any other parse error, such as "--group is required" for create without --group, becomes one
    // usage line with a pointer to --help.
    return ReportFailure(err, std::string(error.what()) + " (see vyrdb --help)", ExitCode::Usage);
  }

  try {
    RunCommand(app, options, out, err, progress);
  } catch (const CommandError& error) {
    // Flushes what the command already printed so it reaches out before the failure line on err.
    out.flush();
    return ReportFailure(err, error.what(), error.Exit());
  } catch (const platform::PlatformError& error) {
    out.flush();
    // A platform error is reported with the text and exit code of the CommandError that CannotDo
    // builds from its message.
    const CommandError failure = CannotDo(error.what(), error.what());
    return ReportFailure(err, failure.what(), failure.Exit());
  } catch (const std::exception& error) {
    out.flush();
    return ReportFailure(err, error.what(), ExitCode::Failed);
  } catch (...) {
    // A thrown object that is not a std::exception has no text, so a fixed one is written; nothing
    // escapes RunVyrdb.
    out.flush();
    return ReportFailure(err, "unexpected failure", ExitCode::Failed);
  }
  // Reached only when the command returned normally, so a finding's exit code 1 has to arrive as a
  // thrown CommandError.
  return static_cast<int>(ExitCode::Success);
}
