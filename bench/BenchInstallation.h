// The installation the bootstrap benchmarks start from: a 30 MB program and
// eight libraries of 1 to 8 MB of executable-like data in one database of
// group 1, written once into a temporary folder, also signed; and a host with
// real file effects that records what a run writes. Benchmark code only;
// single-threaded.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BootstrapHost.h"
#include "InstallationWriter.h"
#include "RunLoader.h"
#include "TempDir.h"

constexpr std::size_t kMegabyte = 1000 * 1000;
constexpr std::size_t kProgramSize = 30 * kMegabyte;
constexpr int kLibraryCount = 8;  // of 1, 2, … 8 MB

// Real file effects; the desktop is left out. Records the files a run writes.
class BenchHost : public BootstrapHost {
 public:
  explicit BenchHost(ExtractionDesign design) : Design(design) {}
  ExtractionDesign Extraction() const override { return Design; }
  void ShowMessage(std::u16string_view title, std::u16string_view text) override;
  void Beep(unsigned) override {}
  std::optional<std::u16string> StartProgram(std::u16string_view, std::u16string_view) override {
    ++Starts;
    return std::nullopt;
  }
  void SaveFile(std::u16string_view path, const platform::MemoryStream& content) override;
  void WriteProfileString(std::u16string_view iniPath, std::u16string_view section,
                          std::u16string_view key, std::u16string_view value) override;
  void WriteDatabaseList(std::u16string_view path, const TOptionsDb& list) override;

  ExtractionDesign Design;
  int Starts = 0;
  std::vector<std::string> Written;
};

// The folders of an installation below root: program/, home/, temp/.
LoaderContext ContextIn(const std::filesystem::path& root);

// The same with the publisher check on, the key SignDatabase kept in root.
LoaderContext SignedContextIn(const std::filesystem::path& root);

// Signs the database of the installation in root as its publisher would and
// keeps the public key in root.
void SignDatabase(const std::filesystem::path& root, std::span<const FileToStore> files);

void EmptyHome(const LoaderContext& context);

// One bootstrap; true when it started the loader.
bool RunOnce(const LoaderContext& context, BenchHost& host);

enum class Publisher { Unchecked, Checked };

struct Installation {
  TempDir Root;
  LoaderContext Context;
  LoaderContext SignedContext;  // the same with the publisher check on
  std::size_t TotalSize = 0;

  Installation();
  const LoaderContext& ContextOf(Publisher publisher) const {
    return publisher == Publisher::Checked ? SignedContext : Context;
  }
};

// Written on first use.
const Installation& TheInstallation();
