// The name index files: CUSTINDX.DAT (one 76-byte line per customer, in
// number order) and its sorted copy INDXSRTD, each read whole and replaced
// whole. What goes into a line and the order of the sort stay with the
// index rebuild.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"
#include "stores/records.h"
#include "stores/rewrite.h"

namespace billing {

// The whole entries of an index file, in file order; a tail shorter than
// an entry is ignored. Not found when there is no file; after an I/O error
// `out` holds the entries read before it.
dos::Status read_index(dos::Platform& platform, const std::string& path, std::vector<CustomerIndexEntry>& out);
// The whole entries of an index file one at a time, in file order, for a
// reader that keeps none of them.
class IndexReader {
 public:
  IndexReader(dos::Platform& platform, std::string path) : platform_(platform), path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // Not found when there is no file.
  dos::Status open();
  // The next whole entry: true, or false at the end (a tail shorter than
  // an entry is no entry).
  dos::Result<bool> next(CustomerIndexEntry& out);

 private:
  dos::Platform& platform_;
  std::string path_;
  std::unique_ptr<dos::File> file_;
};

// Whether the index read had opened: one that would not open (its Status
// is the open's) told from one that broke off part-way.
inline bool index_opened(const dos::Status& read) { return read.ok() || read.operation() != dos::Status::Op::kOpen; }

// A new index file written entry by entry beside the old one and renamed
// over it by commit(): a stop anywhere leaves the old index whole. Entries
// are held and written many at a time; the new file keeps the old one's mode.
class IndexWriter {
 public:
  IndexWriter(dos::Platform& platform, std::string path) : platform_(platform), rewrite_(platform, std::move(path)) {}

  dos::Status begin();
  dos::Status add(const CustomerIndexEntry& entry);
  // Writes what is held, syncs, and renames the new file into place; a
  // failure of the rename alone (every entry written and synced) is told
  // by its Status's operation, Op::kRename.
  dos::Status commit();
  void abandon() { rewrite_.abandon(); }

  // The entries written whole so far. After a failed add or commit, the
  // position of the first entry that could not be written: in CUSTINDX.DAT
  // the number of the customer whose line failed.
  std::size_t written() const { return written_; }

 private:
  dos::Status flush();

  dos::Platform& platform_;
  Rewrite rewrite_;
  std::vector<CustomerIndexEntry> held_;
  std::size_t written_ = 0;
};

// Replaces an index file with the entries, as an IndexWriter does;
// `written` as IndexWriter::written() gives it.
dos::Status write_index(dos::Platform& platform, const std::string& path,
                        const std::vector<CustomerIndexEntry>& entries, std::size_t* written = nullptr);

}  // namespace billing
