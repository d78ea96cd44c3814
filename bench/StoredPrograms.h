// The stored files of the benchmarks' installations: a loader and its
// libraries of executable-like data, as an installed database holds them.
// Benchmark code only.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "InstallationWriter.h"

// "Lumb.Loader.exe" of programSize bytes, then "lib1.dll" to
// "lib<libraryCount>.dll", the i-th of i times librarySize bytes, taken one
// after the other from CollectExecutableData; shorter where the machine has
// less.
std::vector<FileToStore> LoaderAndLibraries(std::size_t programSize, int libraryCount,
                                            std::size_t librarySize);

// The bytes of all the files.
std::size_t TotalBytes(std::span<const FileToStore> files);
