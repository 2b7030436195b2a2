/*
 * Reads index files an entry at a time and writes them through a rewrite that takes the old file's
 * place only at commit. The writer must be begun before entries are added, and it gathers them in
 * memory until a block is full or commit flushes the rest. Its count of written entries also gives
 * the file position from which a failed block is retried.
 */
#include "stores/index_store.h"

#include "stores/file_io.h"

namespace billing {

namespace {

// Whole entries only: 65536 / 76 gives 862 to a block.
constexpr std::size_t kEntriesPerWrite = 64 * 1024 / sizeof(CustomerIndexEntry);

}  // namespace

dos::Status IndexReader::open() {
  auto f = file_io::open(platform_, path_, dos::kRead);
  if (!f.ok()) return f.status();
  file_ = std::move(f).value();
  return {};
}

dos::Result<bool> IndexReader::next(CustomerIndexEntry& out) {
  dos::Result<std::size_t> got = file_io::read_full(*file_, &out, sizeof out);
  if (!got.ok()) return got.status();
  // A short read counts as the end, not as an error.
  return *got == sizeof out;
}

dos::Status read_index(dos::Platform& platform, const std::string& path, std::vector<CustomerIndexEntry>& out) {
  out.clear();
  IndexReader reader(platform, path);
  if (dos::Status s = reader.open(); !s.ok()) return s;
  for (CustomerIndexEntry e;;) {
    dos::Result<bool> got = reader.next(e);
    if (!got.ok()) return got.status();
    if (!*got) break;
    out.push_back(e);
  }
  return {};
}

dos::Status IndexWriter::begin() {
  held_.clear();
  written_ = 0;
  // A negative mode means there is none to carry over, and the rewrite begins with its default.
  const int mode = platform_.permissions(rewrite_.path());
  return mode >= 0 ? rewrite_.begin(static_cast<unsigned>(mode)) : rewrite_.begin();
}

dos::Status IndexWriter::add(const CustomerIndexEntry& entry) {
  held_.push_back(entry);
  // Success may mean only that the entry is held; a write error can come with a later add or with
  // commit.
  return held_.size() >= kEntriesPerWrite ? flush() : dos::Status();
}

// The held entries in one write. One that fails is tried again an entry at
// a time from where it began, so that the entry that could not be written
// is known.
dos::Status IndexWriter::flush() {
  if (held_.empty()) return {};
  dos::Status s = rewrite_.write(held_.data(), held_.size() * sizeof(CustomerIndexEntry));
  if (!s.ok()) {
    // If 862 entries were written before this block and the fifth retried one fails, written_ ends
    // at 866, the position of that entry. If all retries succeed, the first failure is forgotten.
    if (dos::Status back = rewrite_.seek(static_cast<std::int64_t>(written_ * sizeof(CustomerIndexEntry))); !back.ok())
      return back;
    for (const CustomerIndexEntry& e : held_) {
      if (dos::Status one = rewrite_.write(&e, sizeof e); !one.ok()) return one;
      ++written_;
    }
  } else {
    written_ += held_.size();
  }
  held_.clear();
  return {};
}

dos::Status IndexWriter::commit() {
  dos::Status s = flush();
  if (!s.ok()) {
    rewrite_.abandon();
    return s;
  }
  return rewrite_.commit();
}

dos::Status write_index(dos::Platform& platform, const std::string& path,
                        const std::vector<CustomerIndexEntry>& entries, std::size_t* written) {
  IndexWriter writer(platform, path);
  dos::Status s = writer.begin();
  for (std::size_t i = 0; s.ok() && i < entries.size(); ++i) s = writer.add(entries[i]);
  if (s.ok()) s = writer.commit();
  else writer.abandon();
  // Set on failure too, when it tells how far the writing came.
  if (written) *written = writer.written();
  return s;
}

}  // namespace billing
