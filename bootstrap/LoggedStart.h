// A program's start as the programs run it: its bootstrap with the host told
// where the start begins and how it ends, so that a host that keeps the start
// log (LoggingHost) writes its first and last lines. Single-threaded.
#pragma once

#include <functional>
#include <string>
#include <vector>

class BootstrapHost;

// What a start runs as and what it read before its bootstrap.
struct StartDescription {
  std::u16string Program;         // the name it runs as: the executable's base name
  std::u16string ExecutablePath;  // as the program found it
  std::vector<std::u16string> Parameters;
  std::u16string SettingsFile;  // the installation settings file it read
  std::u16string Section;       // its section there
  std::u16string HomeDir;       // ends in the separator; the start log lies there
  std::u16string TempDir;
  bool PublisherCheck = false;
};

// Tells the host that the start begins, runs `start`, and tells the host how
// it ended: with the message box the program shows afterwards ("<title>:
// <text>", which `start` returns; empty for none), or with the error `start`
// raised, which then passes on.
void RunLoggedStart(BootstrapHost& host, const StartDescription& description,
                    const std::function<std::u16string()>& start);
