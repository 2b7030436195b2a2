// Mailing labels: one label per selected customer, in number order from the
// rebuilt index, on a printer switched to 6-line pages for the run.
#include <string>

#include "customers/customer_file.h"
#include "customers/handlers.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/selection_panels.h"
#include "reports/handlers.h"
#include "reports/printer.h"
#include "reports/report_support.h"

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
  rebuild_customer_index(app);
  std::string index_path = app.path(app.config.index_file_path);
  auto index = app.platform.open(index_path, dos::kRead);
  if (!index) {
    rebuild_customer_index(app);
    index = app.platform.open(app.path(app.config.index_file_path), dos::kRead);
  }
  if (!index) {
    app.tell("File CUSTINDX.DAT\ncan not be opened.\nNo labels were printed.");
    return kStayInMenu;
  }
  // Opened after the index is in hand, so that no rebuild can close it under us.
  CustomerFileGuard customer_file(app);
  if (open_customer_file(app) != 0) {
    app.tell("The customer file\ncan not be opened.\nNo labels were printed.");
    return kStayInMenu;
  }

  int row = app.kit.choice_list("Label Print Selections!", customer_type_panel, screen::kCentred, screen::kCentred,
                                screen::kFitText, 65, screen::colour(screen::Colour::kWindow));
  app.selection_code = label_selection(row);
  if (app.selection_code.empty()) return kStayInMenu;

  PrintRun prn(app);
  paper_prompt(app, "Load printer with labels.\nAlign Labels.\nWhen finished");
  prn.print("%c%c%c", 27, 67, 6);

  bool finished = true;
  std::int32_t unread = -1;
  CustomerIndexEntry entry;
  bool index_unreadable = false;
  while (read_record(*index, &entry, sizeof entry, &index_unreadable)) {
    app.customers.current_customer = leading_number(dos::slot_text(entry.number_text));
    if (read_customer(app) != 0) {
      finished = false;
      // A record without its mark ends the labels; one that could not be read is told.
      if (!customer_walk_ended(app)) unread = app.customers.current_customer;
      break;
    }
    CustomerRecord& r = app.customers.record;
    dos::trim_slot(r.state);
    if (app.selection_code == "A" || app.selection_code == dos::slot_text(r.active)) print_label(prn, r);
  }

  close_customer_file(app);
  index.reset();
  if (finished) paper_prompt(app, "Replace labels with regular paper.\nAlign paper.\nWhen finished");
  prn.print("%c%c%c", 27, 67, 66);
  prn.end();
  if (unread >= 0) app.tell("Customer " + std::to_string(unread) + "\ncould not be read.\nThe labels stop there.");
  if (index_unreadable) app.tell("File CUSTINDX.DAT\ncould not be read.\nThe labels stop there.");
  return kStayInMenu;
}

}  // namespace billing
