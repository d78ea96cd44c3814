// The first step of both bootstraps: temporary files that interrupted saves
// (a run killed while writing a program or a settings file) left in the home
// folder are deleted, so they do not pile up there. Single-threaded.
#pragma once

#include <string_view>

class BootstrapHost;

// Deletes, through the host, every temporary file of the save's own naming in
// homeDir that was last changed more than a moment before the call and that
// no process holds open (BootstrapHost::RemoveFileNoOneHolds): a save that
// began later is younger, one that began earlier holds its file open. Files
// that merely resemble the naming are left alone.
void RemoveLeftTemporaryFiles(BootstrapHost& host, std::u16string_view homeDir);
