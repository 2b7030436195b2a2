// tallowby bills --split FOLDER [CAPTURE]: a bill run as a PDF per bill.
#include <string>

#include "datatools/output.h"
#include "datatools/progress.h"
#include "delivery/bill_pdfs.h"
#include "dos/path_names.h"
#include "dos/text_slot.h"
#include "stores/office.h"
#include "tools/command.h"

namespace tools {

// The NAME line must keep its " - ", after which summary() takes the list entry, and OPTIONS must
// stand alone on its line for help_page() to add the shared options. The extern declaration in
// command.h lets the table in command.cpp reach this const.
const char* const kBillsPage =
    "NAME\n"
    "    tallowby bills - a bill run as a PDF per bill\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby bills --split FOLDER [CAPTURE] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Writes each bill of a bill run as a PDF of its own into FOLDER (made\n"
    "    when missing), with the same pages as the run's PDF. A file is named\n"
    "    INVOICE-CUSTOMER-SORTNAME.pdf, for example 10023-12-Dubois_Rene.pdf:\n"
    "    the blanks of the sort name as _, and nothing in it that could make\n"
    "    the name a path or an option.\n"
    "\n"
    "    The run is the last bill run printed into a capture folder (LPT1,\n"
    "    LPT2 or LPT3 in the program folder), or the capture file CAPTURE\n"
    "    (LPT1/NAME.PRN). A bill run leaves NAME.bills beside its capture:\n"
    "    the list of the bills it printed whole, with each bill's invoice\n"
    "    number, customer, amount due and where its pages lie in the capture.\n"
    "    That list, not the printed text, says where one bill ends and the\n"
    "    next begins. A run printed to a device or a program leaves no\n"
    "    capture and cannot be split.\n"
    "\n"
    "    Each file is written beside its name and renamed into place; the\n"
    "    files are on the disk when the command ends. A file of the same\n"
    "    name in FOLDER is replaced. FOLDER is never the office's data\n"
    "    folder nor a folder inside it.\n"
    "\n"
    "OPTIONS\n"
    "    --split FOLDER\n"
    "           the folder to write the bills' PDFs into\n"
    "\n"
    "ENVIRONMENT\n"
    "    PAPERSIZE   the paper, as for the run's PDF\n"
    "\n"
    "EXIT STATUS\n"
    "    0  every bill written\n"
    "    1  the run could not be found or read, or a file not written\n"
    "    2  the command line was wrong\n";

// run_command() calls this before the office is opened and prints the first fault found; an empty
// string lets the command go on. An empty folder is refused here because from_current() would hand
// an empty path through unchanged.
std::string bills_usage_fault(const datatools::Arguments& a) {
  if (!a.has("split")) return "say what to do: --split FOLDER";
  if (a.value("split").empty()) return "--split takes a folder";
  if (a.words.size() > 1) return "name one capture file at most";
  return "";
}

// The capture named on the command line, taken from the current folder.
std::string named_capture(const datatools::Arguments& a, datatools::ToolContext& c) {
  // An empty name leaves the choice of the run to find_bill_run().
  if (a.words.empty()) return "";
  const std::string& w = a.words[0];
  // run_command() has refused empty words by now, so w[0] is a character of the name. From the
  // folder /work, LPT1/JAN.PRN becomes /work/LPT1/JAN.PRN, and a name that starts with a slash is
  // kept.
  return w[0] == '/' ? w : c.platform.current_folder() + "/" + w;
}

// An empty path stays empty instead of turning into the current folder with a slash.
std::string from_current(const std::string& path, datatools::ToolContext& c) {
  return path.empty() || path[0] == '/' ? path : c.platform.current_folder() + "/" + path;
}

// The business's name in UTF-8, for the PDFs' titles and the messages.
std::string business_of(const billing::Office& office) {
  std::string name = dos::slot_text(office.record().business_name);
  // For an all-blank name the search gives npos, and npos + 1 wraps to 0, so the whole name goes;
  // "ACME  " is cut from index 4.
  name.erase(name.find_last_not_of(' ') + 1);
  return delivery::utf8_of(name);
}

int bills_command(const datatools::Arguments& a, datatools::ToolContext& c) {
  const billing::Office& office = *c.office;
  const std::string folder = from_current(a.value("split"), c);
  // Settled before the run is looked up and before split_bills() is given the folder to write
  // into.
  if (std::string refusal = datatools::folder_refusal(c.platform, office.data_folder(), folder); !refusal.empty()) {
    c.err << "tallowby bills: " << refusal << "\n";
    return datatools::kExitFailed;
  }
  delivery::BillRunFiles run;
  if (dos::Status s = delivery::find_bill_run(c.platform, office.program_folder(), named_capture(a, c), run); !s.ok()) {
    c.err << "tallowby bills: " << (s.is_not_found() && s.operation() == dos::Status::Op::kNone ? s.to_string()
                                                                                                  : s.message())
          << "\n";
    return datatools::kExitFailed;
  }
  datatools::Progress progress(c.err, c.progress);
  progress.start("Writing the bills' PDFs", static_cast<std::int64_t>(run.bills.bills.size()));
  delivery::SplitResult result;
  dos::Status s = delivery::split_bills(
      c.platform, run, folder, business_of(office),
      [&](std::size_t done) { progress.update(static_cast<std::int64_t>(done)); }, result);
  // Ended before the status is looked at, because the failure message below goes to the same
  // stream as the progress.
  progress.finish();
  if (!s.ok()) {
    // result is read after a failure too, so the user sees how far the split came, for example 3
    // of 12.
    c.err << "tallowby bills: " << result.files.size() << " of " << run.bills.bills.size()
          << " bills were written; then " << s.message() << "\n";
    return datatools::kExitFailed;
  }
  // The folder is shown as typed, not as the full path made above.
  c.out << result.files.size() << (result.files.size() == 1 ? " bill" : " bills") << " of "
        << office.shown(run.capture) << " written to " << a.value("split") << "\n";
  return datatools::kExitDone;
}

}  // namespace tools
