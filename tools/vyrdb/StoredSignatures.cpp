/*
 * Reads and hashes each stored file of an open database and compares each one with a signature
 * record's entries. StoredNameCount and DigestStoredFiles walk the same listing, so the count
 * works as the progress bar's total.
 */
#include "StoredSignatures.h"

#include <map>

#include "DatabaseAccess.h"
#include "Dbclass.h"
#include "Docfile.h"
#include "MemoryStream.h"
#include "ProgressBar.h"
#include "Text.h"

std::size_t StoredNameCount(TDbClass& database) {
  std::vector<std::u16string> listed;
  database.GetDocFile()->ListStoredFiles(listed);
  return listed.size();
}

std::vector<StoredDigest> DigestStoredFiles(TDbClass& database, ProgressBar* bar) {
  std::vector<std::u16string> listed;
  database.GetDocFile()->ListStoredFiles(listed);
  std::map<std::u16string, StoredDigest> files;  // ascending, as the record lists them
  platform::MemoryStream buffer;
  std::size_t done = 0;
  for (const std::u16string& listedName : listed) {
    const std::u16string name = platform::ToLowerAscii(listedName);
    // The bar advances before the skip test, so skipped names still count toward its total.
    if (bar) bar->Update(done++, Printable(name));
    // Listed names that differ only in letter case collapse into the first one met.
    if (name == kSignatureRecordName || files.contains(name)) continue;
    buffer.Clear();
    StoredDigest file;
    file.Name = name;
    file.Readable = database.ReadFile(buffer, name, 0) == 0;
    // An unreadable file still gets a size and hash of whatever the buffer holds, and JudgeFile
    // counts it as Changed whatever they are.
    if (!file.Readable) file.WhyNot = StorageFailure(database.GetErrorText());
    file.Size = buffer.Size();
    file.Hash = DigestOf(buffer.Data());
    files.emplace(name, std::move(file));
  }
  std::vector<StoredDigest> digests;
  for (auto& [name, file] : files) digests.push_back(std::move(file));
  return digests;
}

FileSignature JudgeFile(const SignatureRecord& record, const StoredDigest& file) {
  const SignedFile* signedFile = record.Find(file.Name);
  if (signedFile == nullptr) return FileSignature::NotSigned;
  // Changed covers an unreadable file as well as a size or hash mismatch.
  return file.Readable && signedFile->Size == file.Size && signedFile->Hash == file.Hash
             ? FileSignature::Matches
             : FileSignature::Changed;
}
