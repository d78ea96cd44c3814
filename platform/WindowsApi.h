// <windows.h> for the project's Windows files, without the macros by which it
// would rename the project's own functions (GetEnvironmentVariable,
// WriteProfileString) to their narrow or wide forms. Windows files include
// this instead of <windows.h> (and <shellapi.h>).
#pragma once

#include <windows.h>
// Needs windows.h first.
#include <shellapi.h>

#undef GetEnvironmentVariable
#undef WriteProfileString
