/*
 * Gives fixed English texts for Berkeley DB return codes from a constexpr table of code and text
 * pairs, searched in order; a code not in the table gets kUnknownErrorText.
 */
#include "ErrorTexts.h"

#include <array>
#include <utility>

namespace {

// The count 44 must equal the entries listed: more will not compile, and fewer would leave default
// pairs of code 0 with an empty text, which code 0 would then match instead of falling back.
constexpr std::array<std::pair<std::int32_t, std::u16string_view>, 44> kTexts{{
    {-30999, u"User memory too small for return."},
    {-30998, u"\"Null\" return from 2ndary callbk."},
    {-30997, u"A foreign db constraint triggered."},
    {-30996, u"Key/data deleted or never created."},
    {-30995, u"The key already exists."},
    {-30994, u"Deadlock."},
    {-30993, u"Lock unavailable."},
    {-30992, u"In-memory log buffer full."},
    {-30991, u"Server panic return."},
    {-30990, u"Bad home sent to server."},
    {-30989, u"Bad ID sent to server."},
    {-30988, u"Key not found (EOF)."},
    {-30987, u"Out-of-date version."},
    {-30986, u"Requested page not found."},
    {-30985, u"There are two masters."},
    {-30984, u"Rolled back a commit."},
    {-30983, u"Time to hold an election."},
    {-30982, u"This msg should be ignored."},
    {-30981, u"Cached not written perm written."},
    {-30980, u"Unable to join replication group."},
    {-30979, u"Master lease has expired."},
    {-30978, u"API/Replication lockout now."},
    {-30977, u"New site entered system."},
    {-30976, u"Permanent log record not written."},
    {-30975, u"Site cannot currently be reached."},
    {-30974, u"Panic return."},
    {-30973, u"Secondary index corrupt."},
    {-30972, u"Verify failed; bad format."},
    {-30971, u"Environment version mismatch."},
    {-30899, u"Db Already Aborted."},
    {-30898, u"Recovery file marked deleted."},
    {-30897, u"Forward event to application."},
    {-30896, u"Page needs to be split."},
    {-30895, u"Rep bulk buffer overflow."},
    {-30894, u"Egen changed while in election."},
    {-30893, u"Rep log ready for recovery."},
    {-30892, u"We have learned of a new master."},
    {-30891, u"This page was already done."},
    {-30890, u"Page we want is locked."},
    {-30889, u"Child commit where parent didn't know it was a parent."},
    {-30888, u"Database needs byte swapping."},
    {-30887, u"Timed out waiting for election."},
    {-30886, u"Encountered ckp record in log."},
    {-30885, u"DB->verify cannot proceed."},
}};

}  // namespace

// A linear pass, so a code listed twice returns its first text. Example: -30988 gives "Key not
// found (EOF).", while 0 or any errno value gives "Unknown error.".
std::u16string_view BerkeleyDbErrorText(std::int32_t code) {
  for (const auto& [number, text] : kTexts) {
    if (number == code) return text;
  }
  return kUnknownErrorText;
}
