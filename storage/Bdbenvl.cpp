#include "Bdbenvl.h"

#include <db_cxx.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "BtreeFileCheck.h"
#include "ReadAhead.h"
#include "Text.h"

namespace {

constexpr std::uint32_t kPageSize = 32768;
// The library's page cache of one handle. Its default (256 KB, eight pages
// here) lets the overflow pages of one record push out the leaf and internal
// pages that the next record's lookup needs again, so a stored file's pages
// were read up to four times; this holds every page a lookup passes through
// besides the overflow pages streaming by. Allocated only as pages are read.
constexpr std::uint32_t kCacheBytes = 4u << 20;
constexpr unsigned kCodePageUtf8 = 65001;

bool IsNarrowUtf8(unsigned codePage) {
  return codePage == 0 || codePage == kCodePageUtf8;
}

// The library would otherwise print its messages to stderr; its failures
// reach the caller as status and error text instead.
void IgnoreLibraryMessage(const DbEnv*, const char*, const char*) {}

std::span<const std::uint8_t> BytesOf(const Dbt& dbt) {
  return {static_cast<const std::uint8_t*>(dbt.get_data()), dbt.get_size()};
}

// The library's default Btree order: unsigned bytes, left to right, a key
// before a longer one that it begins.
bool KeyBefore(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

Dbt DbtOver(std::span<const std::uint8_t> bytes) {
  return Dbt(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

std::optional<std::string> ToAnsi(std::u16string_view source, unsigned codePage) {
  if (!IsNarrowUtf8(codePage)) return std::nullopt;
  return platform::ToUtf8(source);
}

std::optional<std::u16string> FromAnsi(std::string_view source, unsigned codePage) {
  if (!IsNarrowUtf8(codePage)) return std::nullopt;
  return platform::FromUtf8(source);
}

TBdbEnvl::TBdbEnvl(std::optional<std::u16string> fileName, std::uint32_t openFlags)
    : FileName(std::move(fileName)) {
  FileReadAhead::PrepareLibrary();
  std::optional<std::string> narrowName;
  if (FileName) {
    narrowName = ToAnsi(*FileName, 0);
    // A name the library would read only up to a NUL would open another file.
    if (!narrowName || narrowName->find('\0') != std::string::npos) {
      ReportError(u"Invalid file name.", EINVAL, u"Db::open: ", false);
      return;
    }
    // The library trusts a file's metadata (and divides by it): a damaged
    // header is refused here, with the reason, instead of crashing the process.
    const std::u16string damage =
        CheckBtreeFile(platform::ToPath(*FileName), (openFlags & DB_CREATE) != 0);
    if (!damage.empty()) {
      ReportError(damage, EINVAL, u"Db::open: ", false);
      return;
    }
  }
  Guarded([&] {
    Database = std::make_unique<Db>(nullptr, 0);
    Database->set_errcall(IgnoreLibraryMessage);
    Database->set_pagesize(kPageSize);
    Database->set_cachesize(0, kCacheBytes, 1);
    // Never mapped: another program may shrink the file while it is read, and
    // a read through a mapping beyond its end kills the process (SIGBUS).
    Status = Database->open(nullptr, narrowName ? narrowName->c_str() : nullptr, nullptr, DB_BTREE,
                            openFlags | DB_NOMMAP, 0);
    if (Status != 0) {
      ReportStatus(u"Db::open: ");
      return;
    }
    Database->cursor(nullptr, &Cursor, 0);
    // The overflow pages that hold a record's data are read once and go
    // first when the cache is full; the cursor, made before at the default
    // priority, keeps the leaf and internal pages that every lookup passes.
    Database->set_priority(DB_PRIORITY_VERY_LOW);
  });
}

TBdbEnvl::~TBdbEnvl() {
  Status = 0;
  ReadAhead.reset();
  if (!Database) return;
  Guarded([&] {
    if (Cursor) {
      Dbc* cursor = Cursor;
      Cursor = nullptr;  // the library discards a cursor even when its close fails
      Status = cursor->close();
      if (Status != 0) ReportStatus(u"Dbc::close: ");
    }
    Status = Database->close(0);
    if (Status != 0) ReportStatus(u"Db::close: ");
  });
  Database.reset();
}

const std::u16string& TBdbEnvl::ReportError(std::u16string_view text, std::int32_t code,
                                            std::u16string_view prefix, bool compressFailed) {
  const std::u16string decimal = platform::FromUtf8(std::to_string(code));
  Status = code;
  std::u16string described;
  if (text.empty()) text = DescribeError(described, code, compressFailed);
  std::u16string result = u"Error File ";
  result += FileName.value_or(u"");
  result += u" ( ";
  result += decimal;
  result += u" )\n";
  result += prefix;
  result += text;
  ErrorText = std::move(result);
  return ErrorText;
}

void TBdbEnvl::ReportStatus(std::u16string_view prefix) {
  ReportError(u"", Status, prefix, false);
}

template <class Operation>
bool TBdbEnvl::Guarded(Operation&& operation) {
  try {
    operation();
    return true;
  } catch (const DbException& e) {
    TakeException(e.what(), e.get_errno());
  } catch (const std::exception& e) {
    TakeException(e.what(), kStatusStdException);
  }
  return false;
}

void TBdbEnvl::TakeException(const char* message, std::int32_t code) {
  ExceptionText = FromAnsi(message ? message : "", 0).value_or(u"");
  ReportError(ExceptionText, code, u"", false);
}

void TBdbEnvl::Flush() {
  if (!Database) return;
  // Only standard exceptions are caught here, so a library exception is
  // recorded as -1001 with its message.
  try {
    Status = Database->sync(0);
  } catch (const std::exception& e) {
    TakeException(e.what(), kStatusStdException);
  }
}

void TBdbEnvl::ReadAheadInOrder() {
  if (!Cursor || ReadAhead) return;
  int fd = -1;
  Guarded([&] { Database->fd(&fd); });
  if (fd >= 0 && FileReadAhead::IsWorthIt(fd)) ReadAhead = std::make_unique<FileReadAhead>(fd);
}

bool TBdbEnvl::KeysEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

std::int32_t TBdbEnvl::RefuseNotOpen(std::u16string_view prefix) {
  ReportError(u"The database is not open.", EINVAL, prefix, false);
  return Status;
}

bool TBdbEnvl::ReadyToRead(std::span<const std::uint8_t> key, std::span<const std::uint8_t> out,
                           std::uint32_t keyLen, std::uint32_t outLen) {
  if (!Cursor) {
    RefuseNotOpen(u"Dbc::get: ");
    return false;
  }
  if (keyLen > key.size() || outLen > out.size()) {
    ReportError(u"A length exceeds its buffer.", EINVAL, u"Dbc::get: ", false);
    return false;
  }
  return true;
}

std::int32_t TBdbEnvl::TakeFoundRecord(const Dbt& foundKey, const Dbt& data,
                                       std::span<std::uint8_t> key, std::span<std::uint8_t> out,
                                       std::uint32_t& keyLen, std::uint32_t& outLen) {
  const std::span<const std::uint8_t> found = BytesOf(foundKey);
  if (found.size() > key.size()) {
    ReportError(u"", kStatusBufferSmall, u"Dbc::get: ", false);
    return Status;
  }
  if (!found.empty()) std::memmove(key.data(), found.data(), found.size());
  keyLen = static_cast<std::uint32_t>(found.size());
  // The record's data stays valid until the next cursor call, so it is
  // decompressed where the library holds it.
  return Decompress(BytesOf(data), out, outLen);
}

std::int32_t TBdbEnvl::GetExact(std::span<std::uint8_t> key, std::span<std::uint8_t> out,
                                std::uint32_t& keyLen, std::uint32_t& outLen) {
  if (!ReadyToRead(key, out, keyLen, outLen)) return Status;
  Dbt foundKey = DbtOver(key.first(keyLen));
  Dbt data;
  const bool completed = Guarded([&] {
    Status = Cursor->get(&foundKey, &data, DB_SET);
    if (Status != 0) ReportStatus(u"Dbc::get: ");
  });
  if (!completed || Status != 0) return Status;
  return TakeFoundRecord(foundKey, data, key, out, keyLen, outLen);
}

std::int32_t TBdbEnvl::GetExactStored(std::span<const std::uint8_t> key,
                                      std::vector<std::uint8_t>& data,
                                      std::optional<std::uint32_t> most) {
  data.clear();
  if (!Cursor) return RefuseNotOpen(u"Dbc::get: ");
  Dbt foundKey = DbtOver(key);
  Dbt found;
  if (most) {
    // The library copies the record into the room, or, when it is larger,
    // raises its memory exception (kStatusBufferSmall) without reading it.
    if (StoredRoom.size() < *most) StoredRoom.resize(*most);
    found.set_data(StoredRoom.data());
    found.set_ulen(*most);
    found.set_flags(DB_DBT_USERMEM);
  }
  Guarded([&] {
    Status = Cursor->get(&foundKey, &found, DB_SET);
    if (Status != 0) {
      ReportStatus(u"Dbc::get: ");
      return;
    }
    const std::span<const std::uint8_t> bytes = BytesOf(found);
    data.assign(bytes.begin(), bytes.end());
  });
  return Status;
}

void TBdbEnvl::RestoreOutcome(const Outcome& outcome) {
  Status = outcome.Status;
  ExceptionText = outcome.ExceptionText;
  ErrorText = outcome.ErrorText;
}

std::int32_t TBdbEnvl::GetNextAfter(std::span<std::uint8_t> key, std::span<std::uint8_t> out,
                                    std::uint32_t& keyLen, std::uint32_t& outLen) {
  if (!ReadyToRead(key, out, keyLen, outLen)) return Status;
  const std::span<const std::uint8_t> searchKey = key.first(keyLen);
  // The library points foundKey at its own memory, so searchKey keeps the
  // caller's bytes for the comparison below.
  Dbt foundKey = DbtOver(searchKey);
  Dbt data;
  const bool completed = Guarded([&] {
    Status = Cursor->get(&foundKey, &data, DB_SET_RANGE);
    if (Status != 0) {
      ReportStatus(u"Dbc::get: ");
      return;
    }
    if (KeysEqual(BytesOf(foundKey), searchKey)) {
      Status = Cursor->get(&foundKey, &data, DB_NEXT);
      if (Status != 0) {
        ReportStatus(u"Dbc::get: ");
        return;
      }
    }
    // Only a damaged file gives a key that is not after the search key; a
    // caller stepping through the keys would otherwise go round for ever.
    if (!KeyBefore(searchKey, BytesOf(foundKey))) {
      ReportError(u"A key out of order: the database file is damaged.", EINVAL, u"Dbc::get: ",
                  false);
    }
  });
  if (!completed || Status != 0) return Status;
  return TakeFoundRecord(foundKey, data, key, out, keyLen, outLen);
}

std::int32_t TBdbEnvl::Put(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  if (!Cursor) return RefuseNotOpen(u"Db::put: ");
  Dbt keyDbt = DbtOver(key);
  Dbt dataDbt = DbtOver(data);
  Guarded([&] {
    Status = Database->put(nullptr, &keyDbt, &dataDbt, 0);
    if (Status != 0) ReportStatus(u"Db::put: ");
  });
  return Status;
}

std::int32_t TBdbEnvl::Delete(std::span<const std::uint8_t> key) {
  if (!Cursor) return RefuseNotOpen(u"Db::del: ");
  Dbt keyDbt = DbtOver(key);
  Guarded([&] {
    Status = Database->del(nullptr, &keyDbt, 0);
    if (Status != 0) ReportStatus(u"Db::del: ");
  });
  return Status;
}

std::int32_t TBdbEnvl::DeleteWithPrefix(std::span<const std::uint8_t> prefix) {
  if (!Cursor) return RefuseNotOpen(u"Dbc::del: ");
  Dbt keyDbt = DbtOver(prefix);
  Dbt data;
  data.set_flags(DB_DBT_PARTIAL);  // keys only: the data is not fetched
  data.set_dlen(0);
  const auto startsWithPrefix = [&] {
    const std::span<const std::uint8_t> key = BytesOf(keyDbt);
    return key.size() >= prefix.size() && KeysEqual(key.first(prefix.size()), prefix);
  };
  Guarded([&] {
    Status = Cursor->get(&keyDbt, &data, DB_SET_RANGE);
    while (Status == 0 && startsWithPrefix()) {
      Status = Cursor->del(0);
      if (Status != 0) {
        ReportStatus(u"Dbc::del: ");
        return;
      }
      Status = Cursor->get(&keyDbt, &data, DB_NEXT);
    }
    if (Status == kStatusNotFound) Status = 0;
    if (Status != 0) ReportStatus(u"Dbc::get: ");
  });
  return Status;
}
