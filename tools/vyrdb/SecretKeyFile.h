// The publisher's secret key file that `vyrdb keygen` writes and `vyrdb sign`
// reads: one line, "vyr publisher secret key 1 " and the base64 of the 32-byte
// seed. Created for the user alone (mode 0600; on Windows an access list of
// the user alone), never over an existing file.
#pragma once

#include <string_view>

#include "PublisherCrypto.h"

// Raises CommandError when the file exists or cannot be written whole; a
// file that could not be written whole is removed again.
void WriteSecretKeyFile(std::u16string_view path, const SecretSeed& seed);
// Raises CommandError, before anything is read, when others than its owner
// may read or write the file (platform::WhyNotPrivate), as ssh refuses such a
// key; and when it cannot be read or is not such a file.
SecretSeed ReadSecretKeyFile(std::u16string_view path);
