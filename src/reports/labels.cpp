// Mailing labels: one label per selected customer, in number order from the
// rebuilt index, on a printer switched to 6-line pages for the run.
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "customers/index_file.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/selection_panels.h"
#include "reports/handlers.h"
#include "reports/printer.h"
#include "reports/report_support.h"
#include "stores/index_store.h"

namespace billing {

namespace {

// "A" all, "Y" active, "N" inactive; empty for the bypass row.
std::string label_selection(int row) {
  switch (row) {
    case 4: return "Y";
    case 5: return "N";
    case 6: return "";
    default: return "A";  // Esc and the instruction rows take everyone
  }
}

void print_label(PrintRun& prn, const CustomerRecord& r) {
  prn.print("    %s\r\n", printable(r.name).c_str());
  prn.print("    %s\r\n", printable(r.street1).c_str());
  std::string street2 = dos::slot_text(r.street2);
  if (!street2.empty() && street2.compare(0, 6, "      ") != 0)
    prn.print("    %s\r\n", printable(street2).c_str());
  prn.print("    %s %s  %s\n\r", printable(r.city).c_str(), printable(r.state).c_str(),
            printable(r.zip).c_str());
  prn.print("\f");
}

}  // namespace

MenuResult print_labels(App& app) {
  // A rebuild that failed kept the old index, and the labels go by that
  // one as far as it can be read; when none opens, the rebuild's failure
  // is why.
  const dos::Status rebuilt = rebuild_index_and_tell(app, "The labels are made\nfrom the old index.");
  std::vector<CustomerIndexEntry> index;
  dos::Status index_read = app.office.read_index(Office::Index::kByNumber, index);
  if (!index_opened(index_read)) {
    app.tell(dos::with_cause("File CUSTINDX.DAT\ncan not be opened.\nNo labels were printed.",
                             rebuilt.ok() ? index_read : rebuilt));
    return kStayInMenu;
  }
  CustomerFile customers = office_customer_file(app);
  if (dos::Status s = open_customers(app, customers); !s.ok()) {
    app.tell(dos::with_cause("The customer file\ncan not be opened.\nNo labels were printed.", s));
    return kStayInMenu;
  }

  int row = app.kit.choice_list("Label Print Selections!", customer_type_panel, screen::kCentred, screen::kCentred,
                                screen::kFitText, 65, screen::colour(screen::Colour::kWindow));
  app.selection_code = label_selection(row);
  if (app.selection_code.empty()) return kStayInMenu;

  PrintRun prn(app, "Labels");
  paper_prompt(app, "Load printer with labels.\nAlign Labels.\nWhen finished");
  prn.print("%c%c%c", 27, 67, 6);

  bool finished = true;
  std::int32_t unread = -1;
  dos::Status why;
  CustomerRecord r;
  for (const CustomerIndexEntry& entry : index) {
    const std::int32_t n = leading_number(dos::slot_text(entry.number_text));
    if (dos::Status s = customers.read(n, r); !s.ok()) {
      finished = false;
      // A record without its mark ends the labels; one that could not be read is told.
      if (!CustomerFile::ends_walk(s)) {
        unread = n;
        why = s;
      }
      break;
    }
    dos::trim_slot(r.state);
    if (app.selection_code == "A" || app.selection_code == dos::slot_text(r.active)) print_label(prn, r);
  }

  customers.close();
  if (finished) paper_prompt(app, "Replace labels with regular paper.\nAlign paper.\nWhen finished");
  prn.print("%c%c%c", 27, 67, 66);
  prn.end();
  if (unread >= 0)
    app.tell(dos::with_cause("Customer " + std::to_string(unread) + "\ncould not be read.\nThe labels stop there.", why));
  // The labels of the lines read before the break were printed.
  if (!index_read.ok())
    app.tell(dos::with_cause("File CUSTINDX.DAT\ncould not be read.\nThe labels stop there.", index_read));
  return kStayInMenu;
}

}  // namespace billing
