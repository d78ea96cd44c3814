/*
 * Turns a bootstrap's notifications into start-log lines. StartBegun opens a StartLog and resets
 * the per-start state, each later notification writes one line through Log, and StartEnded writes
 * the closing line and drops the log, after which Log writes nothing. File and settings writes go
 * to BootstrapHost first and are logged afterwards, so a write that throws leaves no line. Current
 * and LastReleased carry the database under way from DatabaseExamined through DatabaseServed to
 * DatabaseReleased, and ProgramStarted, set by a successful StartProgram, decides how StartEnded
 * reports the end.
 */
#include "LoggingHost.h"

#include "Dbclass.h"
#include "DescriptorRecord.h"
#include "FailureText.h"
#include "Files.h"
#include "LoggedStart.h"
#include "Optionsdb.h"
#include "ProgramStart.h"
#include "StartLog.h"
#include "Text.h"

namespace {

using platform::LogSeverity;

std::u16string Quoted(std::u16string_view text) {
  return u"\"" + std::u16string(text) + u"\"";
}

std::u16string Joined(const std::vector<std::u16string>& parts) {
  std::u16string joined;
  // Separates with one space and puts none in front: {"a", "b"} gives "a b"; an empty vector gives
  // an empty string.
  for (const std::u16string& part : parts) joined += (joined.empty() ? u"" : u" ") + part;
  return joined;
}

std::u16string Milliseconds(double milliseconds) {
  return platform::FromUtf8(MillisecondsText(milliseconds)) + u" ms";
}

}  // namespace

LoggingHost::LoggingHost() = default;
LoggingHost::~LoggingHost() = default;

void LoggingHost::Log(LogSeverity severity, std::u16string_view step) {
  if (Start) Start->Write(severity, step);
}

void LoggingHost::StartBegun(const StartDescription& description) {
  // Replaces any log still held from an earlier start, so each start writes to a log of its own;
  // the per-start state below is reset for the same reason.
  Start = std::make_unique<StartLog>(description.Program, description.HomeDir);
  Current.reset();
  LastReleased.clear();
  ProgramStarted = false;
  Log(LogSeverity::Information,
      u"start as " + description.ExecutablePath +
          (description.Parameters.empty()
               ? u", no parameters"
               : u", parameters " + Quoted(Joined(description.Parameters))));
  // FileExists only marks the line here; a missing settings file is reported as defaults applying,
  // not as an error.
  Log(LogSeverity::Information,
      u"settings " + description.SettingsFile + u" [" + description.Section + u"]" +
          (platform::FileExists(description.SettingsFile) ? u"" : u" (missing: defaults apply)") +
          u": home folder " + description.HomeDir + u", temporary folder " + description.TempDir +
          u", publisher check " + (description.PublisherCheck ? u"on" : u"off"));
}

void LoggingHost::StartEnded(std::u16string_view shownMessage, std::u16string_view error) {
  // Without a StartBegun there is no log to finish, so nothing is written.
  if (!Start) return;
  const std::u16string after = u"ended after " + Milliseconds(Start->Elapsed());
  // An error comes first: a start that threw after the program was launched still ends with an
  // error line.
  if (!error.empty()) {
    Log(LogSeverity::Error, after + u" with the error: " + std::u16string(error));
  } else if (ProgramStarted) {
    Log(LogSeverity::Information, after + u": the program started");
  } else {
    // Ending without an error and without a started program is logged at error severity, with the
    // box the program shows, if any.
    Log(LogSeverity::Error,
        after + u": no program started" +
            (shownMessage.empty() ? u"" : u"; it shows " + std::u16string(shownMessage)));
  }
  // Dropping the log ends the start: Log writes nothing until the next StartBegun.
  Start.reset();
}

void LoggingHost::ShowMessage(std::u16string_view title, std::u16string_view text) {
  // Every box is logged at error severity whatever it says, and the line is written before ShowBox
  // runs.
  Log(LogSeverity::Error, u"message box " + std::u16string(title) + u": " + std::u16string(text));
  ShowBox(title, text);
}

std::optional<std::u16string> LoggingHost::StartProgram(std::u16string_view file,
                                                        std::u16string_view parameters) {
  // A returned text is the system's refusal; nullopt means the program started, which sets
  // ProgramStarted for StartEnded.
  std::optional<std::u16string> refusal = StartProgramNow(file, parameters);
  if (refusal) {
    Log(LogSeverity::Error,
        u"the system refused to start " + std::u16string(file) + u": " + *refusal);
  } else {
    ProgramStarted = true;
    Log(LogSeverity::Information,
        u"started " + std::u16string(file) +
            (parameters.empty() ? u" without parameters"
                                : u" with parameters " + Quoted(parameters)));
  }
  return refusal;
}

std::optional<std::u16string> LoggingHost::StartProgramNow(std::u16string_view file,
                                                           std::u16string_view parameters) {
  return platform::StartProgram(file, parameters);
}

void LoggingHost::WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                                     std::u16string_view key, std::u16string_view value) {
  // The base class writes first, so a write that throws leaves no "wrote" line.
  BootstrapHost::WriteProfileString(iniPath, section, key, value);
  Log(LogSeverity::Information, u"wrote " + std::u16string(key) + u"=" + std::u16string(value) +
                                    u" into [" + std::u16string(section) + u"] of " +
                                    std::u16string(iniPath));
}

bool LoggingHost::HoldsProfileString(std::u16string_view iniPath, std::u16string_view section,
                                     std::u16string_view key, std::u16string_view value) {
  // Only a match is logged; a false result writes nothing here.
  const bool holds = BootstrapHost::HoldsProfileString(iniPath, section, key, value);
  if (holds) {
    Log(LogSeverity::Information, u"kept " + std::u16string(iniPath) + u": it holds " +
                                      std::u16string(key) + u"=" + std::u16string(value) +
                                      u" already");
  }
  return holds;
}

void LoggingHost::WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  BootstrapHost::WriteDatabaseList(path, list);
  Log(LogSeverity::Information, u"wrote " + std::u16string(path) + u": the database list");
}

bool LoggingHost::HoldsDatabaseList(std::u16string_view path, const TOptionsDb& list) {
  const bool holds = BootstrapHost::HoldsDatabaseList(path, list);
  if (holds) {
    Log(LogSeverity::Information, u"kept " + std::u16string(path) + u": it holds the list already");
  }
  return holds;
}

void LoggingHost::FileChecked(std::u16string_view path, FileFinding finding,
                              std::u16string_view why) {
  const std::u16string file(path);
  switch (finding) {
    case FileFinding::KeptByStamps:
      Log(LogSeverity::Information, u"kept " + file + u": unchanged by its stamps");
      break;
    case FileFinding::KeptAfterContentCheck:
      Log(LogSeverity::Information, u"kept " + file +
                                        u": unchanged after a check of its content (" +
                                        std::u16string(why) + u")");
      break;
    case FileFinding::Written:
      Log(LogSeverity::Information, u"wrote " + file + u": " + std::u16string(why));
      break;
  }
}

void LoggingHost::FileNotCopied(std::u16string_view path, std::u16string_view why) {
  Log(LogSeverity::Warning, u"did not copy " + std::u16string(path) + u": " + std::u16string(why));
}

void LoggingHost::DatabaseListRead(std::u16string_view path, TOptionsDb& list) {
  TMList<DbEntry>& entries = list.GetList();
  std::u16string names;
  // Walks the list with First, then Next until null: entries A, B and C give "A, B, C".
  for (const DbEntry* entry = entries.First(); entry != nullptr; entry = entries.Next()) {
    names += (names.empty() ? u"" : u", ") + entry->Name;
  }
  // An empty list is logged as an error rather than as information.
  if (names.empty()) {
    Log(LogSeverity::Error, u"database list " + std::u16string(path) + u": no databases");
  } else {
    Log(LogSeverity::Information, u"database list " + std::u16string(path) + u": " + names);
  }
}

void LoggingHost::DatabaseExamined(const DbEntry& entry, const TDbClass& database) {
  // An entry named like the one released just before counts as a second open: A examined, A
  // released, then A examined again gives "opened again".
  const bool again = LastReleased == entry.Name;
  const std::u16string head = u"database " + entry.Name + u" (" + entry.PathDb + u")" +
                              (again ? u", opened again as it changed meanwhile" : u"");
  // Current is replaced before the status check, so a database that fails to open stays the
  // current one until DatabaseReleased; OpenedAt is 0 when no start is logging.
  Current = OpenDatabase{entry.Name, Start ? Start->Elapsed() : 0, false, false};
  if (database.GetStatus() != 0) {
    Log(LogSeverity::Warning,
        head + u" does not open: " + FailureText(database.GetErrorText()) + u"; passed over");
    return;
  }
  const std::int32_t group = database.GetDescriptor().Group();
  // DatabaseReleased warns only for a group-1 database, so a database passed over for its group is
  // never reported as not serving.
  Current->GroupOne = group == 1;
  Log(LogSeverity::Information, head + u": opens, group " +
                                    platform::FromUtf8(std::to_string(group)) +
                                    (group == 1 ? u"" : u"; passed over"));
}

void LoggingHost::DatabaseServed(const DbEntry& entry) {
  // Without a Current the time is counted from the start's beginning: served 120 ms into the start
  // gives "120 ms from its open".
  const double since = Current ? Current->OpenedAt : 0;
  if (Current) Current->Served = true;
  Log(LogSeverity::Information, u"database " + entry.Name + u" served, " +
                                    Milliseconds((Start ? Start->Elapsed() : 0) - since) +
                                    u" from its open");
}

void LoggingHost::DatabaseReleased(const DbEntry& entry) {
  // A failed open leaves GroupOne false, so a database already warned about as not opening gets no
  // second warning here.
  if (Current && Current->GroupOne && !Current->Served) {
    Log(LogSeverity::Warning, u"database " + entry.Name + u" did not serve");
  }
  Current.reset();
  // Remembered so that the next DatabaseExamined of this name is told as a second attempt.
  LastReleased = entry.Name;
}

void LoggingHost::Refused(std::u16string_view what, std::u16string_view why) {
  Log(LogSeverity::Warning, u"refused " + std::u16string(what) + u": " + std::u16string(why));
}
