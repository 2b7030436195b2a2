// Index build: the office's rebuild of the name index (IndexRebuild), with
// the notices of the billing program.
#include <string>

#include "customers/customer_file.h"
#include "customers/handlers.h"
#include "customers/index_file.h"
#include "frame/app.h"
#include "frame/screen_frame.h"

namespace billing {

namespace {

// What the notice says when the rebuild stopped.
std::string stopped_text(const IndexRebuild& rebuild, const dos::Status& why) {
  const std::string kept = "\nThe old index is kept\nand was not sorted.";
  switch (rebuild.stopped_at()) {
    case IndexRebuild::Step::kReadCustomer:
      return dos::with_cause("Customer " + std::to_string(rebuild.customer()) + "\ncould not be read." + kept, why);
    case IndexRebuild::Step::kWriteIndex:
      // Entry n is customer n's, so a line that cannot be written names its customer.
      if (rebuild.customer() >= 0)
        return dos::with_cause(
            "Writing the index file\nfailed at customer " + std::to_string(rebuild.customer()) + "." + kept, why);
      return dos::with_cause("Writing the index file\nfailed." + kept, why);
    case IndexRebuild::Step::kWriteSorted:
      return dos::with_cause(
          "The sorted index\nINDXSRTD could not be\nwritten. The lookup by\nletter waits until it\ncan be.", why);
    default:
      // One that cannot be made, or not put in place (a folder of that name, say).
      return dos::with_cause("OPEN FOR INDEX FILE FAILED", why);
  }
}

}  // namespace

dos::Status rebuild_index_and_tell(App& app, const std::string& then) {
  auto tell = [&](const std::string& text) { app.tell(then.empty() ? text : text + "\n" + then); };
  // A customer file of its own: a caller in the middle of its own (a lookup
  // by letter inside Update, say) keeps its file, its record and its place.
  CustomerFile customers = office_customer_file(app);
  // A customer file that cannot be opened is not an empty one: the old
  // index is better than none.
  if (dos::Status s = customers.open(); !s.ok()) {
    tell(dos::with_cause("The customer file\ncould not be opened.\nThe old index is kept.", s));
    return s;
  }
  // Each file is written beside the old one and renamed over it: a stop
  // anywhere leaves the old index or the new one, never a part of one.
  IndexRebuild rebuild(app.office);
  if (dos::Status s = rebuild.begin(); !s.ok()) {
    tell(stopped_text(rebuild, s));
    return s;
  }
  app.kit.notice("The Index for the customer file is being created.");
  dos::Status s = rebuild.run(customers);
  customers.close();
  app.kit.notice_clear();
  if (!s.ok()) tell(stopped_text(rebuild, s));
  draw_screen_frame(app);
  return s;
}

void rebuild_index_unless_it_matches(App& app) {
  for (Office::Index which : {Office::Index::kByNumber, Office::Index::kSorted}) {
    dos::Result<bool> fits = app.office.index_matches(which);
    // One that cannot be read is told by the lookup that needs it.
    if (fits.ok() && !*fits) {
      static_cast<void>(rebuild_index_and_tell(app));
      return;
    }
  }
}

bool sorted_index_for_lookup(App& app, std::vector<CustomerIndexEntry>& entries) {
  entries.clear();
  const char* const by_number = "The lookup by letter\ncannot be used now:\ntype the customer's\nnumber instead.";
  dos::Result<bool> fits = app.office.index_matches(Office::Index::kSorted);
  if (!fits.ok() && !fits.status().is_not_found()) {
    app.tell(dos::with_cause(std::string("The index could not be\nchecked against the\ncustomer file.\n") + by_number,
                             fits.status()));
    return false;
  }
  if (!fits.ok() || !*fits) {
    if (!rebuild_index_and_tell(app, by_number).ok()) return false;
  }
  if (dos::Status s = app.office.read_index(Office::Index::kSorted, entries); !s.ok()) {
    entries.clear();
    app.tell(dos::with_cause(std::string("The sorted index INDXSRTD\ncould not be read.\n") + by_number, s));
    return false;
  }
  return true;
}

MenuResult rebuild_customer_index(App& app) {
  static_cast<void>(rebuild_index_and_tell(app));
  return kStayInMenu;
}

}  // namespace billing
