// The customer index rebuild: every readable customer record is read once,
// its line written to CUSTINDX.DAT, and the lines sorted in memory into
// INDXSRTD. Both files are written through the index store, beside the old
// ones and renamed into place.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "customers/handlers.h"
#include "customers/index_file.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "stores/index_store.h"

namespace billing {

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
  if (dos::Status s = index.begin(); !s.ok()) {
    app.tell(dos::with_cause("OPEN FOR INDEX FILE FAILED", s));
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
    if (s.operation() == dos::Status::Op::kRename) stopped = dos::with_cause("OPEN FOR INDEX FILE FAILED", s);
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
