// The customer report: the customer list in sort-name order, the active
// customers with their start date and the inactive ones with their stop
// date. The rebuilt index is sorted into SORTOUT.DAT and split into
// YESINDX.DAT and NOINDX.DAT, all in the data folder; each list prints
// from its file.
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "customers/index_file.h"
#include "dos/commands.h"
#include "dos/drives.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/selection_panels.h"
#include "reports/handlers.h"
#include "reports/printer.h"
#include "reports/report_support.h"
#include "stores/index_store.h"

namespace billing {

namespace {

// The report's work files stand in the data folder.
std::string work_file(const App& app, const char* name) { return app.office.paths().data_file(name); }

// SORT /+10 <CUSTINDX.DAT >SORTOUT.DAT over the whole lines of the index: a
// torn last line is left out rather than sorted in among the others, where
// it would shift every line after it.
dos::Status sort_index(App& app) {
  std::vector<CustomerIndexEntry> entries;
  if (dos::Status s = app.office.read_index(Office::Index::kByNumber, entries); !s.ok()) return s;
  const std::string index(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(CustomerIndexEntry));
  // A work file: written in place and not synced. One that is not whole
  // is never split, since this run stops here, and the next run writes it again.
  std::string sorted = dos::sort_lines(index, 10);
  auto out = app.platform.open(work_file(app, "SORTOUT.DAT"), dos::kWrite | dos::kFresh);
  if (!out.ok()) return out.status();
  dos::Status s = sorted.empty() ? dos::Status() : (*out)->write(sorted.data(), sorted.size());
  if (dos::Status closed = (*out)->close(); s.ok()) s = std::move(closed);
  return s;
}

// Which step of the split failed, for its notice; kDone with an ok cause.
enum class Split { kDone, kNotSorted, kNoSorted, kSortedUnreadable, kNoInactive, kNoActive, kWriteFailed };
struct SplitOutcome {
  Split step = Split::kDone;
  dos::Status cause;
};

// The lines of SORTOUT.DAT into the two lists, each list's lines held
// until `block` bytes of them are there and then written at once.
SplitOutcome split_lines(App& app, std::size_t block) {
  auto sorted = app.platform.open(work_file(app, "SORTOUT.DAT"), dos::kRead | dos::kNoFollow);
  if (!sorted.ok()) return {Split::kNoSorted, sorted.status()};
  const unsigned create = dos::kWrite | dos::kFresh;
  auto inactive = app.platform.open(work_file(app, "NOINDX.DAT"), create);
  if (!inactive.ok()) return {Split::kNoInactive, inactive.status()};
  auto active = app.platform.open(work_file(app, "YESINDX.DAT"), create);
  if (!active.ok()) return {Split::kNoActive, active.status()};
  dos::Status written, read;
  std::string held_inactive, held_active;
  auto write_held = [&written](dos::File& to, std::string& held) {
    if (written.ok() && !held.empty()) written = to.write(held.data(), held.size());
    held.clear();
  };
  CustomerIndexEntry line;
  while (written.ok()) {
    dos::Result<bool> whole = read_record(**sorted, &line, sizeof line);
    if (!whole.ok()) read = whole.status();
    if (!read.ok() || !*whole) break;
    char flag = line.active_text[0];
    bool yes = flag == 'y' || flag == 'Y';
    if (!yes && flag != 'n' && flag != 'N') continue;
    std::string& held = yes ? held_active : held_inactive;
    held.append(reinterpret_cast<const char*>(&line), sizeof line);
    if (held.size() >= block) write_held(yes ? **active : **inactive, held);
  }
  write_held(**inactive, held_inactive);
  write_held(**active, held_active);
  // A list that did not reach the disk is as much a failed write as a refused one.
  for (auto* list : {&inactive, &active})
    if (dos::Status closed = (**list)->close(); written.ok()) written = std::move(closed);
  static_cast<void>((*sorted)->close());  // only read
  // Lists split from part of the index must not pass for the whole.
  if (!read.ok()) return {Split::kSortedUnreadable, std::move(read)};
  if (!written.ok()) return {Split::kWriteFailed, std::move(written)};
  return {};
}

SplitOutcome split_sorted_index(App& app) {
  if (dos::Status s = sort_index(app); !s.ok()) return {Split::kNotSorted, std::move(s)};
  SplitOutcome split = split_lines(app, 64 * 1024);
  // Split again a line at a time, so that the lists stop at the line that
  // could not be written rather than at the block that held it.
  if (split.step == Split::kWriteFailed) split = split_lines(app, 1);
  return split;
}

std::string type_selection(int row) {
  switch (row) {
    case 4: return "A";
    case 5: return "I";
    case 6: return "N";
    default: return "B";  // Esc and the instruction rows give both lists
  }
}

// Fails when the file could not be read to its end.
dos::Status print_customer_list(App& app, dos::File& file, const std::string& type) {
  dos::Status unreadable;
  PrintRun prn(app, "Customer report");
  prn.print_page_number = 0;
  const std::string title = double_width(" " + type + " Customer Report");
  const bool active = dos::equal_ignoring_case(type.substr(0, 6), "Active");
  bool more = true;
  while (more) {
    print_heading(app, prn);
    prn.print_page_number += 1;
    prn.print("\n\r%s %s Page %d\n\r\n", title.c_str(), app.date.today_text.c_str(), prn.print_page_number);
    prn.print_line_count += 3;
    prn.print("%8s%6s%35s%10s%16s\n\r", "CUSTOMER", "NAME", "ACTIVE", active ? "START" : "STOP",
              "PHONE NUMBER");
    prn.print_line_count += 1;
    while (prn.print_line_count < 60) {
      CustomerIndexEntry line;
      dos::Result<bool> whole = read_record(file, &line, sizeof line);
      if (!whole.ok()) unreadable = whole.status();
      if (!unreadable.ok() || !*whole) {
        more = false;
        break;
      }
      prn.print("%4s     %-37s%-4s%8s%21s\n\r", printable(line.number_text).c_str(),
                printable(line.sort_key).c_str(), printable(line.active_text).c_str(),
                printable(line.date_text).c_str(), printable(line.phone_text).c_str());
      prn.print_line_count += 1;
    }
    prn.print("\f");
  }
  prn.end();
  return unreadable;
}

// False when the list's file cannot be opened; the report then ends.
bool print_list_from(App& app, const char* name, const std::string& type) {
  auto file = app.platform.open(work_file(app, name), dos::kRead | dos::kNoFollow);
  if (!file.ok()) {
    app.tell(dos::with_cause(std::string("File ") + name + "\ncan not be opened", file.status()));
    return false;
  }
  if (dos::Status s = print_customer_list(app, **file, type); !s.ok()) {
    app.tell(dos::with_cause(std::string("File ") + name + "\ncould not be read.\nThe list is not complete.", s));
    return false;
  }
  return true;
}

}  // namespace

MenuResult customer_report(App& app) {
  // A rebuild that failed kept the old index, and the report is made from
  // that one; when there is none, the rebuild's failure is why.
  const dos::Status rebuilt = rebuild_index_and_tell(app, "The report is made\nfrom the old index.");
  app.kit.notice("Please wait...");
  SplitOutcome split = split_sorted_index(app);
  app.kit.notice_clear();
  const auto tell = [&](const std::string& text) { app.tell(dos::with_cause(text, split.cause)); };
  switch (split.step) {
    case Split::kDone: break;
    case Split::kNotSorted:
      // No index to sort: the rebuild that failed says why.
      app.tell(dos::with_cause("The customer index could\nnot be sorted into\nSORTOUT.DAT",
                               split.cause.is_not_found() && !rebuilt.ok() ? rebuilt : split.cause));
      return kStayInMenu;
    case Split::kNoSorted: tell("File SORTOUT.DAT\ncan not be opened"); return kStayInMenu;
    case Split::kSortedUnreadable: tell("File SORTOUT.DAT\ncould not be read.\nNothing was printed."); return kStayInMenu;
    case Split::kNoInactive: tell("File NOINDX.DAT\ncan not be opened"); return kStayInMenu;
    case Split::kNoActive: tell("File YESINDX.DAT\ncan not be opened"); return kStayInMenu;
    // The lines split so far stay, and the lists are still offered.
    case Split::kWriteFailed: tell("Could not write that record.\nPlease try again."); break;
  }

  int row = app.kit.choice_list("Customer Type Selection.", customer_type_panel, kPanelRow, kPanelCol, kPanelRows,
                                kPanelWidth, screen::colour(screen::Colour::kWindow));
  app.selection_code = type_selection(row);
  if (app.selection_code == "N") return kStayInMenu;
  if (app.selection_code == "I" || app.selection_code == "B")
    if (!print_list_from(app, "NOINDX.DAT", "Inactive")) return kStayInMenu;
  if (app.selection_code == "A" || app.selection_code == "B") print_list_from(app, "YESINDX.DAT", "Active");
  return kStayInMenu;
}

}  // namespace billing
