// FileReadAhead on Linux: the library's page reads (its pread, which it lets
// a program replace) of a file with a read-ahead are served from extents of
// the file read on a thread of the object's own. A page read right after one
// of the last few runs of pages continues that run: the extents ahead of it
// are read, as large as the run is long, up to kMostAhead bytes; a page read
// elsewhere is read alone and may start a run (the records of a stored file
// lie in one run, their Btree leaves in another). An extent read stays until
// a byte budget pushes the least recently used out, never before it was used,
// so a page asked for again is not fetched again. Ahead of the page asked
// for, reads are whole (kLargestRead): topping the distance ahead up page by
// page would cost a round trip per page. Once a run has continued (records
// read in order), the Btree pages below the internal pages read so far (the
// root, read when the file opened, among them) are read ahead too, at the
// front of the queue, a few at a time in key order from the last one the
// library read: the records of a stored file lie in key order, which visits
// every leaf of the file within its first few megabytes, and a leaf lying
// among the records read ahead would otherwise wait behind them.
#include <db.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ReadAhead.h"

namespace {

constexpr std::uint64_t kFirstRead = 256 << 10;  // a run's first read ahead
constexpr std::uint64_t kLargestRead = 1 << 20;  // one read, the most a share client sends
// In flight ahead of the page asked for: enough to keep the link busy while
// the stored file read before is decoded.
constexpr std::uint64_t kMostAhead = 16 << 20;
constexpr std::uint64_t kKept = 8 << 20;  // read and used, kept for pages asked again
constexpr std::size_t kRuns = 4;          // runs of pages followed at once
// Tree pages read ahead of the last one the library read, in key order: a
// stored file's first chunks visit every leaf of the file, each of them a
// wait for the handle unless it was read ahead; those of the files after it
// wait until the window reaches them.
constexpr std::size_t kTreePagesAhead = 8;
// Reads in flight at once: a share client splits a large read into requests
// that it sends one after the other, so one reader alone waits out a round
// trip per request while the link idles.
constexpr std::size_t kReaders = 2;

// A Btree internal page as the library writes it (little-endian): a header
// with the page's own number at 8, its entry count at 20 and its type at 25,
// then the entries' offsets (16 bits each); an entry holds its child's page
// number at 4.
constexpr std::size_t kPageHeaderSize = 26;
constexpr std::uint8_t kInternalPageType = 3;
constexpr std::uint8_t kLeafPageType = 5;
constexpr std::size_t kSmallestPage = 512;

std::uint16_t LittleU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
std::uint32_t LittleU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(LittleU16(bytes)) |
         static_cast<std::uint32_t>(LittleU16(bytes + 2)) << 16;
}

// Whether the bytes may be a Btree page the tree notes know (internal or
// leaf); the records' overflow pages, most of what is read, are not.
bool IsTreePage(const std::uint8_t* page, std::size_t size) {
  return size >= kSmallestPage && (page[25] == kInternalPageType || page[25] == kLeafPageType);
}

// The page numbers of the children of page, when it is a whole Btree internal
// page read at offset; none for any other read.
std::vector<std::uint32_t> ChildPages(const std::uint8_t* page, std::size_t size,
                                      std::uint64_t offset) {
  const bool wholePage = size >= kSmallestPage && (size & (size - 1)) == 0 && offset % size == 0;
  if (!wholePage || page[25] != kInternalPageType || LittleU32(page + 8) != offset / size) {
    return {};
  }
  const std::size_t entries = LittleU16(page + 20);
  if (kPageHeaderSize + 2 * entries > size) return {};
  std::vector<std::uint32_t> children;
  for (std::size_t entry = 0; entry < entries; ++entry) {
    const std::size_t at = LittleU16(page + kPageHeaderSize + 2 * entry);
    if (at >= kPageHeaderSize && at + 8 <= size) children.push_back(LittleU32(page + at + 4));
  }
  return children;
}

// The pages below the internal pages read, in key order: a page's children
// follow it, before its next sibling.
struct TreeNotes {
  struct Page {
    std::uint64_t Offset = 0;
    bool Asked = false;  // read ahead, or queued to be
  };
  std::vector<Page> Pages;
  std::uint64_t PageSize = 0;
  std::size_t LastRead = 0;  // just after the last of them the library read

  void Add(const std::vector<std::uint32_t>& children, std::uint64_t pageSize,
           std::uint64_t parent) {
    if (children.empty()) return;
    PageSize = pageSize;
    const auto at = Find(parent);
    const auto before = at == Pages.end() ? Pages.end() : std::next(at);
    if (static_cast<std::size_t>(before - Pages.begin()) < LastRead) LastRead += children.size();
    std::vector<Page> added;
    for (const std::uint32_t child : children) added.push_back({std::uint64_t{child} * pageSize});
    Pages.insert(before, added.begin(), added.end());
  }

  // Notes that the library read the page at offset, when it is one of them.
  void Read(std::uint64_t offset) {
    const auto at = Find(offset);
    if (at != Pages.end()) LastRead = static_cast<std::size_t>(at - Pages.begin()) + 1;
  }

 private:
  std::vector<Page>::iterator Find(std::uint64_t offset) {
    return std::find_if(Pages.begin(), Pages.end(),
                        [offset](const Page& page) { return page.Offset == offset; });
  }
};

// Reads land on page boundaries: a network file system's client splits a
// read into requests by pages, and one into an unaligned buffer costs a
// request (a round trip) more.
template <class T>
struct PageAligned {
  using value_type = T;
  static constexpr std::align_val_t kPage{4096};
  PageAligned() = default;
  // Converts implicitly, as allocators do.
  template <class U>
  PageAligned(const PageAligned<U>&) {}
  T* allocate(std::size_t count) {
    return static_cast<T*>(::operator new(count * sizeof(T), kPage));
  }
  void deallocate(T* bytes, std::size_t) { ::operator delete(bytes, kPage); }
  bool operator==(const PageAligned&) const = default;
};
using ReadBytes = std::vector<std::uint8_t, PageAligned<std::uint8_t>>;

}  // namespace

struct FileReadAhead::State {
  struct Extent {
    std::uint64_t Length = 0;
    bool Ready = false;
    bool Failed = false;
    ReadBytes Bytes;  // shorter than Length at the end of the file
    std::uint64_t LastUse = 0;
  };

  int Fd;
  std::mutex Lock;
  std::condition_variable Changed;
  std::map<std::uint64_t, Extent> Extents;  // by offset, never overlapping
  std::vector<std::uint64_t> Queue;         // offsets of extents to read, in order
  bool Stopping = false;
  struct Run {
    std::uint64_t End = ~std::uint64_t{0};  // just after its last page
    std::uint64_t NextRead = kFirstRead;    // the size of its next read ahead
    std::uint64_t LastUse = 0;
  };
  std::array<Run, kRuns> Runs;
  std::uint64_t Uses = 0;
  std::uint64_t ReadyBytes = 0;  // of the extents read
  TreeNotes Tree;
  bool RunContinued = false;  // pages have been read in order
  std::array<std::thread, kReaders> Readers;

  explicit State(int fd) : Fd(fd) {}

  // The extent holding offset; Extents.end() when none does.
  std::map<std::uint64_t, Extent>::iterator Holding(std::uint64_t offset) {
    auto it = Extents.upper_bound(offset);
    if (it == Extents.begin()) return Extents.end();
    --it;
    return offset < it->first + it->second.Length ? it : Extents.end();
  }

  // Asks for the extents that continue the run from `from` up to `ahead`
  // bytes, around those already there.
  void ReadAheadFrom(std::uint64_t from, std::uint64_t ahead) {
    const std::uint64_t until = from + ahead;
    for (std::uint64_t offset = from; offset < until;) {
      const auto held = Holding(offset);
      if (held != Extents.end()) {
        offset = held->first + held->second.Length;
        continue;
      }
      const auto next = Extents.upper_bound(offset);
      const std::uint64_t gap = next == Extents.end() ? ~std::uint64_t{0} : next->first - offset;
      // Past the page asked for, a read shorter than a whole one waits until
      // the run has gone far enough for a whole one.
      if (offset > from && until - offset < kLargestRead && gap > until - offset) break;
      const std::uint64_t length = std::min({until - offset, kLargestRead, gap});
      Extents[offset].Length = length;
      Queue.push_back(offset);
      offset += length;
    }
    for (std::thread& reader : Readers) {
      if (!reader.joinable()) reader = std::thread([this] { ReadQueued(); });
    }
    Changed.notify_all();
  }

  // A reading thread: the next extent asked for, each in turn.
  void ReadQueued() {
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
      Changed.wait(guard, [this] { return Stopping || !Queue.empty(); });
      if (Stopping) return;
      const std::uint64_t offset = Queue.front();
      Queue.erase(Queue.begin());
      const std::uint64_t length = Extents.at(offset).Length;
      guard.unlock();
      ReadBytes bytes(length);
      std::uint64_t got = 0;
      bool failed = false;
      while (got < length) {
        const ssize_t read =
            pread(Fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) {
          failed = read < 0;
          break;
        }
        got += static_cast<std::uint64_t>(read);
      }
      bytes.resize(got);
      guard.lock();
      Extent& extent = Extents.at(offset);
      Fill(extent, std::move(bytes), failed);
      Changed.notify_all();
    }
  }

  void Fill(Extent& extent, ReadBytes bytes, bool failed) {
    ReadyBytes += bytes.size();
    extent.Bytes = std::move(bytes);
    extent.Failed = failed;
    extent.Ready = true;
  }

  void Drop(std::map<std::uint64_t, Extent>::iterator extent) {
    ReadyBytes -= extent->second.Bytes.size();
    Extents.erase(extent);
  }

  // Drops the least recently used extents while more than the budget is kept;
  // one read ahead and not used yet stays.
  void KeepWithinBudget() {
    while (ReadyBytes > kKept + kMostAhead) {
      auto oldest = Extents.end();
      for (auto it = Extents.begin(); it != Extents.end(); ++it) {
        if (it->second.Ready && it->second.LastUse != 0 &&
            (oldest == Extents.end() || it->second.LastUse < oldest->second.LastUse)) {
          oldest = it;
        }
      }
      if (oldest == Extents.end()) return;
      Drop(oldest);
    }
  }

  // The run the read at offset continues, or a new one in place of the run
  // used least recently; continues: whether it continued one.
  Run& RunAt(std::uint64_t offset, bool& continues) {
    Run* oldest = &Runs[0];
    for (Run& run : Runs) {
      if (run.End == offset) {
        continues = true;
        run.NextRead = std::min(run.NextRead * 2, kMostAhead);
        return run;
      }
      if (run.LastUse < oldest->LastUse) oldest = &run;
    }
    continues = false;
    *oldest = Run();
    return *oldest;
  }

  // A read of the library: from the extents, reading what no extent holds.
  ssize_t Serve(std::uint8_t* buffer, std::size_t size, std::uint64_t offset) {
    std::unique_lock<std::mutex> guard(Lock);
    bool continuesRun = false;
    Run& run = RunAt(offset, continuesRun);
    run.End = offset + size;
    run.LastUse = ++Uses;
    std::size_t done = 0;
    while (done < size) {
      const std::uint64_t at = offset + done;
      auto held = Holding(at);
      if (held == Extents.end()) {
        if (continuesRun) {
          ReadAheadFrom(at, run.NextRead);
          continue;
        }
        held = ReadAlone(guard, at, size - done);
      } else if (!held->second.Ready) {
        ReadNext(held->first);
      }
      Changed.wait(guard, [&] { return held->second.Ready; });
      Extent& extent = held->second;
      if (extent.Failed) {
        // Read again by the library's own call, which reports its error.
        Drop(held);
        guard.unlock();
        const ssize_t read =
            pread(Fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        return read < 0 ? (done > 0 ? static_cast<ssize_t>(done) : -1)
                        : static_cast<ssize_t>(done) + read;
      }
      extent.LastUse = ++Uses;
      const std::uint64_t inside = at - held->first;
      if (inside >= extent.Bytes.size()) break;  // the end of the file
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::uint64_t>(size - done, extent.Bytes.size() - inside));
      std::memcpy(buffer + done, extent.Bytes.data() + inside, count);
      done += count;
    }
    if (continuesRun) ReadAheadFrom(run.End, run.NextRead);
    if (done == size && IsTreePage(buffer, size)) {
      Tree.Read(offset);
      Tree.Add(ChildPages(buffer, size, offset), size, offset);
    }
    RunContinued = RunContinued || continuesRun;
    if (RunContinued) ReadTreePagesAhead();
    KeepWithinBudget();
    return static_cast<ssize_t>(done);
  }

  // Moves the extent at offset, when it is still waiting for a reader, to
  // the front of the queue: the handle waits for it, and it may lie far
  // ahead of the run (a Btree page among the records read ahead).
  void ReadNext(std::uint64_t offset) {
    const auto queued = std::find(Queue.begin(), Queue.end(), offset);
    if (queued != Queue.end()) std::rotate(Queue.begin(), queued, queued + 1);
  }

  // Queues the tree pages noted up to kTreePagesAhead past the last one the
  // library read, in key order, adjacent ones together, before the reads
  // queued already; one inside an extent still queued takes that extent
  // along (the run would read it soon anyway).
  void ReadTreePagesAhead() {
    std::vector<TreeNotes::Page>& pages = Tree.Pages;
    const auto until = pages.begin() + static_cast<std::ptrdiff_t>(
                                           std::min(pages.size(), Tree.LastRead + kTreePagesAhead));
    std::vector<std::uint64_t> first;
    for (auto page = pages.begin() + static_cast<std::ptrdiff_t>(Tree.LastRead); page < until;
         ++page) {
      if (page->Asked) continue;
      auto last = page;
      while (std::next(last) != until && !std::next(last)->Asked &&
             std::next(last)->Offset == last->Offset + Tree.PageSize &&
             std::next(last)->Offset + Tree.PageSize - page->Offset <= kLargestRead) {
        ++last;
      }
      const std::optional<std::uint64_t> extent =
          TakeOutOfQueue(page->Offset, last->Offset + Tree.PageSize - page->Offset);
      if (extent) first.push_back(*extent);
      for (; page != last; ++page) page->Asked = true;
      page->Asked = true;
    }
    if (first.empty()) return;
    Queue.insert(Queue.begin(), first.begin(), first.end());
    Changed.notify_all();
  }

  // The extent that holds offset while it waits in the queue, taken out of
  // it, or where none holds offset, a new one of length up to the next
  // extent, for the caller to queue; nothing when an extent being read, or
  // read, holds offset.
  std::optional<std::uint64_t> TakeOutOfQueue(std::uint64_t offset, std::uint64_t length) {
    const auto held = Holding(offset);
    if (held == Extents.end()) {
      const auto next = Extents.upper_bound(offset);
      Extents[offset].Length =
          next == Extents.end() ? length : std::min(length, next->first - offset);
      return offset;
    }
    const auto queued = std::find(Queue.begin(), Queue.end(), held->first);
    if (queued == Queue.end()) return std::nullopt;
    Queue.erase(queued);
    return held->first;
  }

  // Reads length bytes at offset now, up to the next extent, into an extent
  // of their own.
  std::map<std::uint64_t, Extent>::iterator ReadAlone(std::unique_lock<std::mutex>& guard,
                                                      std::uint64_t offset, std::uint64_t length) {
    const auto next = Extents.upper_bound(offset);
    if (next != Extents.end()) length = std::min(length, next->first - offset);
    Extents[offset].Length = length;
    guard.unlock();
    ReadBytes bytes(length);
    const ssize_t read = pread(Fd, bytes.data(), length, static_cast<off_t>(offset));
    guard.lock();
    bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    Fill(Extents.at(offset), std::move(bytes), read < 0);
    return Extents.find(offset);
  }
};

namespace {

// The files with a read-ahead, by descriptor.
std::mutex gRegistryLock;
std::unordered_map<int, FileReadAhead::State*> gRegistry;
// The tree pages noted on each descriptor before its read-ahead began: the
// library reads the root when it opens the file. Reading the metadata page
// (the first read of an open) starts a descriptor's notes anew.
std::unordered_map<int, TreeNotes> gTreeNotes;
// Whether each descriptor's file lies on a network, asked at the first read
// of an open: on a share the question is a round trip of its own.
std::unordered_map<int, bool> gOnNetwork;

// File systems whose every read crosses a network: NFS, SMB and CIFS, FUSE
// (sshfs, the share simulator), 9P, Ceph. Local files the kernel reads ahead.
bool IsOnNetwork(int fd) {
  constexpr long kSmb2 = static_cast<long>(0xFE534D42);
  constexpr long kCifs = static_cast<long>(0xFF534D42);
  constexpr long kFuse = 0x65735546;
  constexpr long kNinePee = 0x01021997;
  constexpr long kCeph = 0x00C36400;
  struct statfs info {};
  if (fstatfs(fd, &info) != 0) return false;
  const long type = static_cast<long>(info.f_type);
  return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == kSmb2 || type == kCifs ||
         type == kFuse || type == kNinePee || type == kCeph;
}

bool gEveryFile = false;

ssize_t LibraryRead(int fd, void* buffer, size_t size, off_t offset) {
  FileReadAhead::State* state = nullptr;
  {
    const std::lock_guard<std::mutex> guard(gRegistryLock);
    const auto it = gRegistry.find(fd);
    if (it != gRegistry.end()) state = it->second;
  }
  if (state != nullptr && offset >= 0) {
    return state->Serve(static_cast<std::uint8_t*>(buffer), size,
                        static_cast<std::uint64_t>(offset));
  }
  const ssize_t read = pread(fd, buffer, size, offset);
  if (offset == 0) {
    const bool onNetwork = IsOnNetwork(fd);
    const std::lock_guard<std::mutex> guard(gRegistryLock);
    gOnNetwork[fd] = onNetwork;
  }
  if (read <= 0 || offset < 0) return read;
  const std::vector<std::uint32_t> children =
      ChildPages(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(read),
                 static_cast<std::uint64_t>(offset));
  if ((offset == 0 || !children.empty()) && FileReadAhead::IsWorthIt(fd)) {
    const std::lock_guard<std::mutex> guard(gRegistryLock);
    if (offset == 0) gTreeNotes.erase(fd);
    if (!children.empty()) {
      gTreeNotes[fd].Add(children, static_cast<std::uint64_t>(read),
                         static_cast<std::uint64_t>(offset));
    }
  }
  return read;
}

}  // namespace

bool FileReadAhead::IsWorthIt(int fd) {
  if (gEveryFile) return true;
  {
    const std::lock_guard<std::mutex> guard(gRegistryLock);
    const auto known = gOnNetwork.find(fd);
    if (known != gOnNetwork.end()) return known->second;
  }
  return IsOnNetwork(fd);
}

void FileReadAhead::ForEveryFile(bool every) {
  gEveryFile = every;
}

void FileReadAhead::PrepareLibrary() {
  static std::once_flag installed;
  std::call_once(installed, [] { db_env_set_func_pread(LibraryRead); });
}

FileReadAhead::FileReadAhead(int fd) : Shared(std::make_unique<State>(fd)) {
  const std::lock_guard<std::mutex> guard(gRegistryLock);
  gRegistry[fd] = Shared.get();
  const auto notes = gTreeNotes.find(fd);
  if (notes == gTreeNotes.end()) return;
  Shared->Tree = std::move(notes->second);
  gTreeNotes.erase(notes);
}

FileReadAhead::~FileReadAhead() {
  {
    const std::lock_guard<std::mutex> guard(gRegistryLock);
    gRegistry.erase(Shared->Fd);
  }
  {
    const std::lock_guard<std::mutex> guard(Shared->Lock);
    Shared->Stopping = true;
  }
  Shared->Changed.notify_all();
  for (std::thread& reader : Shared->Readers) {
    if (reader.joinable()) reader.join();
  }
}
