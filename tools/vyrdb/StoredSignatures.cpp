#include "StoredSignatures.h"

#include <map>

#include "Dbclass.h"
#include "MemoryStream.h"
#include "Text.h"

std::vector<StoredDigest> DigestStoredFiles(TDbClass& database) {
  std::vector<std::u16string> listed;
  database.GetDocFile()->ListStoredFiles(listed);
  std::map<std::u16string, StoredDigest> files;  // ascending, as the record lists them
  platform::MemoryStream buffer;
  for (const std::u16string& listedName : listed) {
    const std::u16string name = platform::ToLowerAscii(listedName);
    if (name == kSignatureRecordName || files.contains(name)) continue;
    buffer.Clear();
    StoredDigest file;
    file.Name = name;
    file.Readable = database.ReadFile(buffer, name, 0) == 0;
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
  return file.Readable && signedFile->Size == file.Size && signedFile->Hash == file.Hash
             ? FileSignature::Matches
             : FileSignature::Changed;
}
