// The signature record's parser: it never reads past the data, and whatever it
// accepts as signed encodes back to exactly the bytes it read (Ed25519
// signatures are deterministic). The first input byte chooses whether the
// rest is taken as it is or as a record body that a fixed key signs, so that
// the fuzzer reaches the entries behind a valid signature.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "SignatureRecord.h"

namespace {

const SecretSeed& FixedSeed() {
  static const SecretSeed seed = *SecretSeed::FromBytes(std::vector<std::uint8_t>(32, 7));
  return seed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const bool signBody = input.TakeByte() & 1;
  const std::string_view rest = input.Rest();
  std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
  if (signBody) {
    const Signature signature = FixedSeed().Sign(bytes);
    bytes.insert(bytes.end(), signature.begin(), signature.end());
  }

  const ReadRecord read = DecodeSignedRecord(bytes, FixedSeed().Public());
  const std::optional<SignatureRecord> layout = DecodeRecordLayout(bytes);
  const bool wellFormed =
      read.State == RecordState::Valid || read.State == RecordState::NotVerified;
  if (layout.has_value() != wellFormed) std::abort();
  if (read.State == RecordState::Valid && EncodeSignedRecord(read.Record, FixedSeed()) != bytes) {
    std::abort();
  }
  if (wellFormed && !(*layout == read.Record)) std::abort();
  return 0;
}
