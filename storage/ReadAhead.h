// Reads of a database file issued ahead of its handle's page reads, for files
// that lie on a file server: the pages the handle asks for one by one (32 KB
// each, every one a round trip) are served from large reads made on threads
// of their own, two at once, while the caller decodes, and no page is
// fetched twice while the handle is open. Once pages are read in order, the
// Btree's leaves (below the internal pages read, the root among them) are
// read first, a few ahead of the last one read, in key order. On Linux the library's reads of the
// file go through this; on Windows the library reads the file itself and the
// system's own read-ahead serves it (nothing here).
//
// The object belongs to the handle's thread; its reading threads touch only
// the blocks they read.
#pragma once

#include <memory>

class FileReadAhead {
 public:
  // Lets the library's reads pass through here; before the first handle opens.
  static void PrepareLibrary();
  // True when the file open as fd is worth reading ahead: it lies on a network
  // file system (NFS, SMB, FUSE, ...), or ForEveryFile is on. Local files are
  // read ahead by the kernel already.
  static bool IsWorthIt(int fd);
  // For tests and benchmarks: IsWorthIt for local files too (off by default).
  static void ForEveryFile(bool every);

  // From now on the library's reads of the file open as descriptor fd (its
  // own) go through here: a run of pages read in order makes the reads ahead
  // grow, up to a few megabytes in flight.
  explicit FileReadAhead(int fd);
  // Waits for a read under way; the descriptor's reads go to the file again.
  ~FileReadAhead();
  FileReadAhead(const FileReadAhead&) = delete;
  FileReadAhead& operator=(const FileReadAhead&) = delete;

  struct State;

 private:
  std::unique_ptr<State> Shared;
};
