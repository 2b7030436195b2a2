// The customer index rebuild: every readable customer record is read once,
// its line written to CUSTINDX.DAT, and the lines sorted in memory into
// INDXSRTD. Both files are written beside the old ones and renamed into place.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "customers/handlers.h"
#include "customers/index_file.h"
#include "frame/app.h"
#include "frame/screen_frame.h"

namespace billing {

namespace {

long read_full(dos::File& f, void* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    long n = f.read(static_cast<char*>(buffer) + got, count - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

constexpr std::size_t kEntriesPerWrite = 64 * 1024 / sizeof(CustomerIndexEntry);

// Writes entries[from..] in one write. One that fails is tried again an
// entry at a time from where it began, so that the customer whose line
// could not be written is known. The number of the first entry not
// written; entries.size() when all were.
std::size_t write_entries(dos::File& f, const std::vector<CustomerIndexEntry>& entries, std::size_t from) {
  const std::size_t count = entries.size() - from;
  if (count == 0) return from;
  const long bytes = static_cast<long>(count * sizeof(CustomerIndexEntry));
  if (f.write(entries.data() + from, static_cast<std::size_t>(bytes)) == bytes) return entries.size();
  if (!f.seek(static_cast<std::int64_t>(from * sizeof(CustomerIndexEntry)))) return from;
  for (std::size_t i = from; i < entries.size(); ++i)
    if (f.write(&entries[i], sizeof entries[i]) != static_cast<long>(sizeof entries[i])) return i;
  return entries.size();
}

}  // namespace

bool read_index_entries(App& app, const std::string& path, std::vector<CustomerIndexEntry>& out) {
  out.clear();
  auto f = app.platform.open(app.path(path), dos::kRead);
  if (!f) return false;
  CustomerIndexEntry e;
  while (read_full(*f, &e, sizeof e) == static_cast<long>(sizeof e)) out.push_back(e);
  f->close();
  return true;
}

MenuResult rebuild_customer_index(App& app) {
  CustomerState& c = app.customers;
  // A caller in the middle of its own customer file (a lookup by letter
  // inside Update, say) gets its handle and its place back untouched.
  std::unique_ptr<dos::File> callers_file = std::move(c.file);
  const bool caller_had_file = callers_file != nullptr;
  const CustomerRecord callers_record = c.record;
  const std::int32_t callers_current = c.current_customer;
  const std::int32_t callers_highest = c.highest_customer;
  auto give_back = [&] {
    close_customer_file(app);
    if (caller_had_file) {
      c.file = std::move(callers_file);
      c.highest_customer = callers_highest;
    }
    c.record = callers_record;
    c.current_customer = callers_current;
  };

  // A customer file that cannot be opened is not an empty one: the old
  // index is better than none.
  if (open_customer_file(app) != 0) {
    app.tell("The customer file\ncould not be opened.\nThe old index is kept.");
    give_back();
    return kStayInMenu;
  }

  // The index is written beside the old one and renamed over it: a stop
  // anywhere leaves the old index or the new one, never a part of one.
  const std::string index_path = app.path(app.config.index_file_path);
  const std::string fresh_path = index_path + ".new";
  auto index = app.platform.open(fresh_path, dos::kWrite | dos::kFresh);
  if (!index) {
    app.tell("OPEN FOR INDEX FILE FAILED");
    give_back();
    return kStayInMenu;
  }

  app.kit.notice("The Index for the customer file is being created.");
  std::vector<CustomerIndexEntry> entries;
  std::size_t held_from = 0;
  std::string stopped;
  // The lines go to the file in blocks of many; entry n is customer n's.
  auto write_held = [&] {
    std::size_t failed = write_entries(*index, entries, held_from);
    held_from = entries.size();
    if (failed == entries.size()) return true;
    stopped = "Writing the index file\nfailed at customer " + std::to_string(failed) +
              ".\nThe old index is kept\nand was not sorted.";
    return false;
  };
  for (c.current_customer = 0; c.current_customer <= c.highest_customer && read_customer(app) == 0;
       ++c.current_customer) {
    entries.push_back(make_index_entry(c.record, c.current_customer));
    if (entries.size() - held_from >= kEntriesPerWrite && !write_held()) break;
  }
  if (stopped.empty()) write_held();
  // A record without its mark ends the index; one that could not be read
  // would leave the customers after it out without a word.
  if (stopped.empty() && c.current_customer <= c.highest_customer && !customer_walk_ended(app))
    stopped = "Customer " + std::to_string(c.current_customer) + "\ncould not be read.\nThe old index is kept\nand was not sorted.";
  close_customer_file(app);
  bool written = stopped.empty() && index->sync();
  written = index->close() && written;
  if (stopped.empty() && !written) stopped = "Writing the index file\nfailed.\nThe old index is kept\nand was not sorted.";
  // An index that cannot be replaced (a folder of that name, say) is one that cannot be opened.
  if (stopped.empty() && !app.platform.rename_file(fresh_path, index_path)) stopped = "OPEN FOR INDEX FILE FAILED";
  if (!stopped.empty()) {
    app.platform.remove_file(fresh_path);
  } else {
    std::size_t slash = index_path.rfind('/');
    app.platform.sync_directory(slash == std::string::npos ? "." : index_path.substr(0, slash == 0 ? 1 : slash));
  }

  if (stopped.empty()) {
    sort_index_entries(entries);
    std::string sorted(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(CustomerIndexEntry));
    // Written beside and renamed as well: a failure keeps the old copy.
    if (!dos::replace_file_atomically(app.platform, app.path(kSortedIndexName), sorted))
      stopped = "The sorted index\nINDXSRTD could not be\nwritten. The lookup by\nletter still uses the\nold one.";
  }
  app.kit.notice_clear();
  if (!stopped.empty()) app.tell(stopped);
  give_back();
  draw_screen_frame(app);
  return kStayInMenu;
}

}  // namespace billing
