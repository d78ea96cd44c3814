// One bootstrap run's extraction into the home folder: the transfer buffer that
// serves every file, the extraction manifest (loaded when the run begins,
// saved as files land and when the run ends), the copy rule applied to
// programs and libraries of the database the run picked, and, when the
// installation names a publisher key, the check of that database's signature
// record and of every file against it. Single-threaded, like the bootstraps.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DatabaseRead.h"
#include "ExtractionManifest.h"
#include "MemoryStream.h"
#include "PublisherCheck.h"
#include "SignedSequences.h"
#include "StoredFileCopy.h"

class BootstrapHost;
class TDbClass;

class HomeFolderExtraction {
 public:
  // check: off by default; REQUIRES check.IsValid().
  HomeFolderExtraction(BootstrapHost& host, std::u16string homeDir,
                       PublisherCheck check = PublisherCheck());

  // Begins copying out of the database open as `name`, in the attempt `read`
  // (both must outlive the copies). Under the publisher check, judges its
  // signature record (the host hears of a refusal); once accepted, the files
  // copied out of it must match the record and its sequence number is kept,
  // for the check's installation, by Finish. Off: Accepted, reading nothing.
  // DatabaseChanged passes through.
  DatabaseSignature BeginDatabase(TDbClass& database, std::u16string_view name,
                                  const DatabaseRead& read);
  // The stored libraries of the database, in the listing's order: those
  // recorded for a state the manifest trusts, else listed now.
  std::vector<std::u16string> LibraryNames();
  // The copy rule for one stored name (see CopyStoredFileOut); following
  // names the files copied after it, in order, if known, so that they can be
  // read and decoded while this one is saved. A file written is recorded in
  // the manifest at once. The host hears of a file the home folder does not
  // hold afterwards, and why (BootstrapHost::FileNotCopied).
  CopyOutcome CopyOut(std::u16string_view name, InUseRule rule = InUseRule::KeepVouched,
                      std::span<const std::u16string> following = {});
  // The copy rule for each name in order, the files after one decoded while
  // it is saved; a file that cannot be replaced or read is passed over without a
  // word to the user. The outcome of each, in order.
  std::vector<CopyOutcome> CopyAllOut(std::span<const std::u16string> names);
  // Done with the database: the manifest records the state it was read in,
  // when it did not change meanwhile.
  void EndDatabase();
  // Under the publisher check: whether CopyOut in this run left homeDir + name
  // holding bytes that matched the signed hash. Off: false.
  bool HoldsSigned(std::u16string_view name) const;
  // Under the publisher check, once the files of the database accepted last
  // are copied out: removes from the home folder every program (a name of
  // `programs`, as the system compares file names) and every library (by its
  // extension) that CopyOut did not leave holding signed bytes (left from an
  // earlier run, before the check or from a release that has since dropped
  // it), so that nothing unsigned lies beside the signed programs; every
  // other file stays. The host hears of each (BootstrapHost::Refused). The
  // user's message when one cannot be removed (in use), or when the folder
  // cannot be listed; then the program is not to start. Nothing otherwise,
  // and when the check is off or no database was accepted.
  std::optional<std::u16string> RemoveUnsigned(std::span<const std::u16string> programs);
  // Saves the manifest through the host when it changed, and the accepted
  // sequence numbers (raising platform::PlatformError when they cannot be saved).
  void Finish();

 private:
  BootstrapHost& Host;
  std::u16string HomeDir;
  platform::MemoryStream Buffer;
  ExtractionManifest Manifest;
  CopyLookAhead LookAhead;
  PublisherCheck Check;
  SignedSequences Sequences;
  std::optional<SignatureRecord> Accepted;  // the record files are checked against
  std::set<std::u16string, std::less<>> SignedNames;
  // The database being copied from, between BeginDatabase and EndDatabase.
  std::optional<CopySource> Source;
  // Its complete listing of libraries, when taken now.
  std::optional<std::vector<std::u16string>> Listed;
};
