#include "HomeFolderExtraction.h"

#include <utility>
#include <vector>

#include "BootstrapHost.h"
#include "Dbclass.h"
#include "Docfile.h"
#include "StoredFileDecoding.h"

HomeFolderExtraction::HomeFolderExtraction(BootstrapHost& host, std::u16string homeDir,
                                           PublisherCheck check)
    : Host(host),
      HomeDir(std::move(homeDir)),
      Manifest(ExtractionManifest::Load(HomeDir)),
      Check(std::move(check)),
      Sequences(Check.IsOn() ? SignedSequences::Load(HomeDir) : SignedSequences()) {}

DatabaseSignature HomeFolderExtraction::AcceptDatabase(TDbClass& database,
                                                       std::u16string_view name) {
  if (!Check.IsOn()) {
    DatabaseSignature unchecked;
    unchecked.Verdict = DatabaseVerdict::Accepted;
    return unchecked;
  }
  Accepted.reset();
  DatabaseSignature signature = ExamineSignature(database, name, Check, Sequences, Buffer);
  if (signature.Verdict != DatabaseVerdict::Accepted) {
    Host.Refused(name, signature.Why);
    return signature;
  }
  Sequences.Accept(Check.Publisher(), name, signature.Record.Sequence);
  Accepted = signature.Record;
  return signature;
}

CopyOutcome HomeFolderExtraction::CopyOut(TDbClass& database, std::u16string_view name,
                                          InUseRule rule, std::u16string_view next) {
  LookAhead.Next = next;
  // Under the check, a database not accepted vouches for nothing.
  static const SignatureRecord kNothingSigned;
  const SignatureRecord* signedFiles = !Check.IsOn() ? nullptr
                                       : Accepted    ? &*Accepted
                                                     : &kNothingSigned;
  const CopyOutcome outcome = CopyStoredFileOut(Host, database, Buffer, name, HomeDir, Manifest,
                                                rule, &LookAhead, signedFiles);
  if (signedFiles != nullptr && HoldsStoredFile(outcome)) SignedNames.emplace(name);
  return outcome;
}

void HomeFolderExtraction::CopyAllOut(TDbClass& database, std::span<const std::u16string> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::u16string_view next =
        i + 1 < names.size() ? std::u16string_view(names[i + 1]) : std::u16string_view();
    CopyOut(database, names[i], InUseRule::KeepVouched, next);
  }
}

bool HomeFolderExtraction::HoldsSigned(std::u16string_view name) const {
  return SignedNames.find(name) != SignedNames.end();
}

void HomeFolderExtraction::Finish() {
  LookAhead.Pending.reset();
  Manifest.Save(Host, HomeDir);
  Sequences.Save(Host, HomeDir);
}

std::vector<std::u16string> StoredLibraryNames(TDbClass& database) {
  std::vector<std::u16string> names;
  database.GetDocFile()->ListStoredFiles(names);
  std::erase_if(names, [](const std::u16string& name) { return !IsLibraryName(name); });
  return names;
}
