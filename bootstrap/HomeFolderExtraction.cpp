#include "HomeFolderExtraction.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "BootstrapHost.h"
#include "CaseFold.h"
#include "Dbclass.h"
#include "Docfile.h"
#include "Files.h"
#include "StoredFileDecoding.h"
#include "Text.h"

namespace {

// Under the check, a database not accepted vouches for nothing.
const SignatureRecord kNothingSigned;

// Whether two names in one folder name the same file: on Windows without
// regard to case, as its file systems compare names.
bool SameFileName(std::u16string_view a, std::u16string_view b) {
  return platform::kWindowsFileNames ? platform::EqualIgnoringCase(a, b) : a == b;
}

// Why the home folder does not hold the stored file after a copy, for the
// host; empty when it does, and for the publisher check's refusals, which the
// host heard of already.
std::u16string_view WhyNotCopied(CopyOutcome outcome) {
  switch (outcome) {
    case CopyOutcome::InUse:
      return u"in use: the file there is kept";
    case CopyOutcome::NotReadable:
      return u"not stored in the database, or its read failed";
    case CopyOutcome::Refused:
      return u"not a file name to write here";
    case CopyOutcome::Written:
    case CopyOutcome::Kept:
    case CopyOutcome::NotSigned:
      break;
  }
  return u"";
}

}  // namespace

HomeFolderExtraction::HomeFolderExtraction(BootstrapHost& host, std::u16string homeDir,
                                           PublisherCheck check)
    : Host(host),
      HomeDir(std::move(homeDir)),
      Manifest(ExtractionManifest::Load(HomeDir)),
      Check(std::move(check)),
      Sequences(Check.IsOn() ? SignedSequences::Load(HomeDir) : SignedSequences()) {}

DatabaseSignature HomeFolderExtraction::BeginDatabase(TDbClass& database, std::u16string_view name,
                                                      const DatabaseRead& read) {
  // Nothing of an earlier attempt or database carries over.
  LookAhead.Clear();
  Listed.reset();
  Accepted.reset();
  SignedNames.clear();
  Source.emplace(CopySource{database, &read, nullptr});
  if (!Check.IsOn()) {
    DatabaseSignature unchecked;
    unchecked.Verdict = DatabaseVerdict::Accepted;
    return unchecked;
  }
  Source->SignedFiles = &kNothingSigned;
  DatabaseSignature signature = ExamineSignature(database, name, Check, Sequences);
  if (!read.Confirm(signature.ReadFailed) && signature.Verdict == DatabaseVerdict::Accepted) {
    signature.Verdict = DatabaseVerdict::NotSigned;
    signature.Why = u"signature record read while the database changed";
  }
  if (signature.Verdict != DatabaseVerdict::Accepted) {
    Host.Refused(name, signature.Why);
    return signature;
  }
  Sequences.Accept(Check.Publisher(), Check.Installation(), signature.Record.Sequence);
  Accepted = signature.Record;
  Source->SignedFiles = &*Accepted;
  return signature;
}

std::vector<std::u16string> HomeFolderExtraction::LibraryNames() {
  if (const std::vector<std::u16string>* recorded =
          Manifest.RecordedLibraries(Source->Read->Before())) {
    return *recorded;
  }
  std::vector<std::u16string> names;
  const std::int32_t status = Source->Database.GetDocFile()->ListStoredFiles(names);
  // A listing that failed while a writer was at work is taken again.
  Source->Read->Confirm(status != 0);
  std::erase_if(names, [](const std::u16string& name) { return !IsLibraryName(name); });
  if (status == 0) Listed = names;
  return names;
}

CopyOutcome HomeFolderExtraction::CopyOut(std::u16string_view name, InUseRule rule,
                                          std::span<const std::u16string> following) {
  LookAhead.Following = following;
  const CopyOutcome outcome =
      CopyStoredFileOut(Host, *Source, Buffer, name, HomeDir, Manifest, rule, &LookAhead);
  LookAhead.Following = {};
  if (Check.IsOn() && HoldsStoredFile(outcome)) SignedNames.emplace(name);
  if (const std::u16string_view why = WhyNotCopied(outcome); !why.empty()) {
    Host.FileNotCopied(HomeDir + std::u16string(name), why);
  }
  // Recorded as it lands: a start killed later still vouches for this file.
  if (outcome == CopyOutcome::Written) Manifest.Save(Host, HomeDir);
  return outcome;
}

std::vector<CopyOutcome> HomeFolderExtraction::CopyAllOut(std::span<const std::u16string> names) {
  std::vector<CopyOutcome> outcomes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    outcomes.push_back(CopyOut(names[i], InUseRule::KeepVouched, names.subspan(i + 1)));
  }
  return outcomes;
}

void HomeFolderExtraction::EndDatabase() {
  LookAhead.Clear();
  const DatabaseRead& read = *Source->Read;
  // A listing taken now serves the next starts, unless the database changed.
  if (Listed && StampAgain(read.Before()) == read.Before()) {
    Manifest.RecordLibraries(read.Before(), read.Moment(), std::move(*Listed));
  }
  Listed.reset();
  Source.reset();
}

bool HomeFolderExtraction::HoldsSigned(std::u16string_view name) const {
  return SignedNames.find(name) != SignedNames.end();
}

std::optional<std::u16string> HomeFolderExtraction::RemoveUnsigned(
    std::span<const std::u16string> programs) {
  // A home folder that is not there (a dry run writes none) holds nothing.
  if (!Check.IsOn() || !Accepted || !platform::FolderExists(HomeDir)) return std::nullopt;
  const std::optional<std::vector<std::u16string>> names = platform::FileNamesIn(HomeDir);
  if (!names) return u"Не могу прочитать каталог " + HomeDir;
  const auto named = [](const auto& names, std::u16string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::u16string_view other) { return SameFileName(name, other); });
  };
  for (const std::u16string& name : *names) {
    if (!(IsLibraryName(name) || named(programs, name)) || named(SignedNames, name)) continue;
    const std::u16string path = HomeDir + name;
    if (!Host.FileExists(path)) continue;
    Host.Refused(name, u"in the home folder, not signed: removed");
    if (!Host.RemoveFile(path)) return u"Не могу удалить " + path;
    Manifest.Forget(name);
  }
  return std::nullopt;
}

void HomeFolderExtraction::Finish() {
  LookAhead.Clear();
  Manifest.Save(Host, HomeDir);
  Sequences.Save(Host, HomeDir);
}
