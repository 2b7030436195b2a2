// The customer index rebuild: every readable customer record is read once,
// its line written to CUSTINDX.DAT, and the lines sorted in memory into
// INDXSRTD. Both files are written through the index store, beside the old
// ones and renamed into place.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "customers/handlers.h"
#include "customers/index_file.h"
#include "dos/collate.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "stores/index_store.h"

namespace billing {

namespace {

// Text and its terminator from `at`, at most `room` characters of it.
void put_text(char* at, std::size_t room, const std::string& text) {
  std::size_t n = std::min(text.size(), room);
  std::memcpy(at, text.data(), n);
  at[n] = '\0';
}

// Column 10 on, up to the line end: what "SORT /+10" compares.
std::string_view sort_key_of(const CustomerIndexEntry& e) {
  constexpr std::size_t from = 9, to = offsetof(CustomerIndexEntry, line_end);
  return std::string_view(reinterpret_cast<const char*>(&e) + from, to - from);
}

}  // namespace

CustomerIndexEntry make_index_entry(const CustomerRecord& r, std::int32_t number) {
  CustomerIndexEntry e;
  char* b = reinterpret_cast<char*>(&e);
  std::memset(b, ' ', sizeof e);
  b[9] = b[43] = b[48] = b[63] = '\0';
  put_text(b + 0, 9, std::to_string(number));
  put_text(b + 10, 33, dos::slot_text(r.sort_name));
  put_text(b + 44, 4, dos::slot_text(r.active));
  bool inactive = r.active[0] == 'N' || r.active[0] == 'n';
  put_text(b + 49, 8, inactive ? dos::slot_text(r.stop_date) : dos::slot_text(r.start_date));
  // Exactly 14 bytes of the phone, NUL-padded; bytes 72-73 end a full one.
  std::size_t phone = strnlen(r.phone, sizeof r.phone);
  for (std::size_t i = 0; i < 14; ++i) b[58 + i] = i < phone ? r.phone[i] : '\0';
  b[72] = b[73] = '\0';
  b[74] = '\r';
  b[75] = '\n';
  return e;
}

void sort_index_entries(std::vector<CustomerIndexEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const CustomerIndexEntry& a, const CustomerIndexEntry& b) {
    return dos::collates_before(sort_key_of(a), sort_key_of(b));
  });
}

MenuResult rebuild_customer_index(App& app) {
  // A customer file of its own: a caller in the middle of its own (a lookup
  // by letter inside Update, say) keeps its file, its record and its place.
  CustomerFile customers = office_customer_file(app);
  // A customer file that cannot be opened is not an empty one: the old
  // index is better than none.
  if (dos::Status s = customers.open(); !s.ok()) {
    app.tell(dos::with_cause("The customer file\ncould not be opened.\nThe old index is kept.", s));
    return kStayInMenu;
  }

  // The index is written beside the old one and renamed over it: a stop
  // anywhere leaves the old index or the new one, never a part of one.
  IndexWriter index(app.platform, app.paths().index_file());
  if (!index.begin().ok()) {
    app.tell("OPEN FOR INDEX FILE FAILED");
    return kStayInMenu;
  }

  app.kit.notice("The Index for the customer file is being created.");
  const std::string kept = "\nThe old index is kept\nand was not sorted.";
  // Entry n is customer n's, so a line that cannot be written names its customer.
  auto failed_write = [&](const dos::Status& s) {
    return dos::with_cause("Writing the index file\nfailed at customer " + std::to_string(index.written()) + "." + kept,
                           s);
  };
  std::vector<CustomerIndexEntry> entries;
  std::string stopped;
  CustomerRecord record;
  dos::Status read;
  std::int32_t n = 0;
  for (; n <= customers.highest() && (read = customers.read(n, record)).ok(); ++n) {
    entries.push_back(make_index_entry(record, n));
    if (dos::Status s = index.add(entries.back()); !s.ok()) {
      stopped = failed_write(s);
      break;
    }
  }
  // A record without its mark ends the index; one that could not be read
  // would leave the customers after it out without a word.
  if (stopped.empty() && n <= customers.highest() && !CustomerFile::ends_walk(read))
    stopped = dos::with_cause("Customer " + std::to_string(n) + "\ncould not be read." + kept, read);
  customers.close();
  if (!stopped.empty()) {
    index.abandon();
  } else if (dos::Status s = index.commit(); !s.ok()) {
    // An index that cannot be replaced (a folder of that name, say) is one that cannot be opened.
    if (index.failed_at_rename()) stopped = "OPEN FOR INDEX FILE FAILED";
    else if (index.written() < entries.size()) stopped = failed_write(s);
    else stopped = dos::with_cause("Writing the index file\nfailed." + kept, s);
  }

  if (stopped.empty()) {
    sort_index_entries(entries);
    // Written beside and renamed as well: a failure keeps the old copy.
    if (dos::Status s = write_index(app.platform, app.paths().sorted_index_file(), entries); !s.ok())
      stopped = dos::with_cause(
          "The sorted index\nINDXSRTD could not be\nwritten. The lookup by\nletter still uses the\nold one.", s);
  }
  app.kit.notice_clear();
  if (!stopped.empty()) app.tell(stopped);
  draw_screen_frame(app);
  return kStayInMenu;
}

}  // namespace billing
