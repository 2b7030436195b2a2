// tallowby counter [set N]: the invoice counter shown, with what the
// earlier bill runs printed, and set to give N next.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "delivery/bill_pdfs.h"
#include "dos/drives.h"
#include "dos/path_names.h"
#include "stores/bill_index.h"
#include "stores/invoice_history.h"
#include "stores/office.h"
#include "tools/command.h"

namespace tools {

// Shows or sets the number the next bill gets, held against the invoice numbers that earlier
// captures show. counter_usage_fault must pass the words first, since counter_command takes
// whatever next_number refuses as a wish to show. Both ways then read the counter and let
// printed_invoices go through the capture folders, gathering the highest number, its file and the
// reading failures in one Printed. show turns these into advice and stores nothing; set takes the
// larger of the two numbers as the last one given and stores N - 1 when N is above it.
const char* const kCounterPage =
    "NAME\n"
    "    tallowby counter - the invoice counter shown, or set\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby counter [--wait SECONDS]\n"
    "    tallowby counter set N [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    The bill run numbers its bills from INVOCNUM.DAT in the data folder,\n"
    "    which holds the last invoice number given: the next bill gets the\n"
    "    number after it (10001 again after 99999).\n"
    "\n"
    "    Without words, shows what INVOCNUM.DAT holds and the number of the\n"
    "    next bill, and the highest invoice number the earlier bill runs\n"
    "    printed, as their capture files in the capture folders (LPT1, LPT2\n"
    "    and LPT3 in the program folder) and the lists of bills beside them\n"
    "    (NAME.bills) show it. When the counter is behind them, or missing,\n"
    "    it says which number to set.\n"
    "\n"
    "    A bill run makes a missing INVOCNUM.DAT, numbering from 10001, only\n"
    "    in an office that has never billed: one where no ledger (a current\n"
    "    month file or a history) holds a monthly charge a bill run posted.\n"
    "    Anywhere else it refuses, since it would give again numbers already\n"
    "    sent to customers: put INVOCNUM.DAT back from a backup, or set the\n"
    "    next number with counter set.\n"
    "\n"
    "    counter set N makes N (1 to 99999) the number of the next bill:\n"
    "    INVOCNUM.DAT then holds N - 1. It refuses a number at or below one\n"
    "    already given, as INVOCNUM.DAT or the capture files tell, so that no\n"
    "    number is given twice (after 99999 they cannot tell which came last,\n"
    "    and only INVOCNUM.DAT is held to). Setting has the data folder\n"
    "    alone, never beside a billing program; showing only reads.\n"
    "\n"
    "OPTIONS\n"
    "\n"
    "EXIT STATUS\n"
    "    0  shown, or set\n"
    "    1  refused, or a file could not be read or written\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby counter\n"
    "    tallowby counter set 10235\n";

namespace {

// Also the mark of a numbering that began again: a capture number equal to it makes wrapped()
// true, and a counter standing at it bounds nothing in set.
constexpr long kHighest = 99999;

// "set N", with N from 1 to 99999.
bool next_number(const datatools::Arguments& a, long& n) {
  // The first word is not looked at here; counter_usage_fault has to find it to be "set" before
  // this answer means anything.
  if (a.words.size() != 2) return false;
  const std::string& s = a.words[1];
  // Digits alone keep out the sign and the blanks strtol would take, and five of them at most hold
  // n to 99999 with no further test. Leading zeros pass: 00012 is 12, while 00000 gives 0 and is
  // refused below.
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::strtol(s.c_str(), nullptr, 10);
  return n >= 1;
}

// The highest invoice number the capture folders show printed, and where.
struct Printed {
  long highest = 0;  // 0: none
  // The first file seen with the highest number; a later file with the same number does not
  // replace it.
  std::string where;
  std::vector<std::string> unread;  // what could not be read, and why
  // A line that is no page line arrives as 0 and drops out, since highest starts at 0. After 10234
  // from one file, 10230 changes nothing, and 10240 from another replaces both the number and the
  // file.
  void saw(long number, const std::string& file) {
    if (number <= highest || number > kHighest) return;
    highest = number;
    where = file;
  }
  // The numbering went past 99999 and began again: the highest is not the last.
  bool wrapped() const { return highest == kHighest; }
};

// The number of a bill's page line, "PAGE NO: 1 ... INVOICE:  10234", as
// the first and the continuation pages print it; 0 for any other line.
long invoice_of_line(const std::string& line) {
  static const std::string kPage = "PAGE NO: ", kInvoice = "INVOICE:";
  if (line.compare(0, kPage.size(), kPage) != 0) return 0;
  // In "PAGE NO: 1   INVOICE:" the page number begins at index 9, so at becomes 10; were it still
  // 9, no digit would stand there. Only blanks may lie between that number and INVOICE:, so other
  // text that merely opens alike gives 0.
  std::size_t at = line.find_first_not_of("0123456789", kPage.size());
  if (at == kPage.size() || at == std::string::npos) return 0;
  at = line.find_first_not_of(' ', at);
  if (at == std::string::npos || line.compare(at, kInvoice.size(), kInvoice) != 0) return 0;
  at = line.find_first_not_of(' ', at + kInvoice.size());
  if (at == std::string::npos) return 0;
  std::size_t end = line.find_first_not_of("0123456789", at);
  if (end == at || end - at > 6) return 0;
  if (end != std::string::npos && line.find_first_not_of("\r", end) != std::string::npos) return 0;
  return std::strtol(line.c_str() + at, nullptr, 10);
}

// Every bill's page line of a capture, a block at a time.
dos::Status read_capture(dos::Platform& p, const std::string& path, const std::string& shown, Printed& out) {
  auto file = p.open(path, dos::kRead);
  if (!file.ok()) return file.status();
  // Kept outside the block loop, so that a page line cut by the end of one block is finished from
  // the next. Its length is capped below, so a capture without newlines cannot make it grow with
  // the file.
  std::string line;
  char block[1 << 16];
  for (;;) {
    dos::Result<std::size_t> got = (*file)->read(block, sizeof block);
    // Numbers seen before the failure stay in out; the caller lists the file as unread besides.
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    for (std::size_t i = 0; i < *got; ++i) {
      if (block[i] != '\n') {
        // A bill's page line is short: anything longer is some other text.
        if (line.size() < 200) line.push_back(block[i]);
        continue;
      }
      out.saw(invoice_of_line(line), shown);
      line.clear();
    }
  }
  // What follows the last newline is put through the same test; an empty rest gives 0 and changes
  // nothing.
  out.saw(invoice_of_line(line), shown);
  return {};
}

// Goes through every capture folder and never fails as a whole: a folder or file that cannot be
// read is noted in unread and the rest still count. The highest number is therefore a lower bound
// whenever unread is not empty.
Printed printed_invoices(const billing::Office& office) {
  dos::Platform& p = office.platform();
  Printed out;
  for (const std::string& folder : delivery::capture_folders(p, office.program_folder())) {
    dos::Result<std::vector<dos::DirEntry>> names = p.list_names(folder);
    if (!names.ok()) {
      out.unread.push_back(office.shown(folder) + ": " + names.status().to_string());
      continue;
    }
    for (const dos::DirEntry& e : *names) {
      const std::string path = folder + "/" + e.name;
      const std::string shown = office.shown(path);
      // Only files: a device or a FIFO there could hold the reading up for ever.
      if (p.file_kind(path) != dos::FileKind::kRegular) continue;
      // Stays good for a file that is neither a list of bills nor a .PRN capture, so such a file
      // is passed over without a word.
      dos::Status s;
      if (billing::is_bill_index(e.name)) {
        billing::BillIndex list;
        s = billing::read_bill_index(p, path, list);
        // A list counts only when it was read whole, unlike a capture, whose numbers count as they
        // are met.
        if (s.ok())
          for (const billing::BillListing& b : list.bills) out.saw(b.invoice, shown);
      } else if (dos::ends_with_ignoring_case(e.name, ".PRN")) {
        s = read_capture(p, path, shown, out);
      }
      if (!s.ok()) out.unread.push_back(shown + ": " + s.to_string());
    }
  }
  return out;
}

// What the capture files tell, as a line.
std::string printed_line(const Printed& printed) {
  if (printed.highest == 0)
    return "No capture file of a bill run was found in LPT1, LPT2 or LPT3 of the program folder.\n";
  std::string line = "The earlier bill runs printed invoice numbers up to " + std::to_string(printed.highest) + " (" +
                     printed.where + ")";
  // With 99999 among the numbers, a lower one may be older or newer than it, so the highest gives
  // no hint of the next.
  if (printed.wrapped())
    return line + ": the numbering went past 99999 and began again at 10001, so which number came last cannot be "
                  "told from them.\n";
  return line + ".\n";
}

// These are warnings: neither show nor set stops or changes its exit status for them.
void tell_unread(const Printed& printed, datatools::ToolContext& c) {
  for (const std::string& u : printed.unread)
    c.err << "tallowby counter: could not be read, so the numbers it holds are not counted: " << u << "\n";
}

// Three ways out: the counter was read, it failed for some other reason than being missing, or it
// is missing, and then the ledgers decide whether that is normal for a new office.
int show(datatools::ToolContext& c) {
  const billing::Office& office = *c.office;
  billing::InvoiceCounter counter = office.invoice_counter();
  const Printed printed = printed_invoices(office);
  tell_unread(printed, c);
  // Guards each use of set_next. Without it, no captures would lead to advice to set 1, and a
  // highest of 99999 to set 100000, which next_number refuses.
  const bool known = printed.highest > 0 && !printed.wrapped();
  const std::string set_next = "tallowby counter set " + std::to_string(printed.highest + 1);
  long last = 0;
  dos::Status s = counter.read(last);
  if (s.ok()) {
    const long next = billing::InvoiceCounter::next_after(last);
    c.out << "INVOCNUM.DAT holds " << last << ": the next bill is numbered " << next << ".\n" << printed_line(printed);
    // With 10200 in the counter the next bill is 10201; captures up to 10234 reach past that, so
    // 10235 is proposed. Captures up to 10200 are level with the counter and give no advice.
    if (known && printed.highest >= next)
      c.out << "INVOCNUM.DAT is behind them: the next bill would repeat a number already printed. Set the next "
               "number with: "
            << set_next << "\n";
    return datatools::kExitDone;
  }
  // Only a missing counter may go on to the question of a first bill run; with any other failure
  // there may be a number on the disk.
  if (!s.is_not_found()) {
    c.err << "tallowby counter: " << s.to_string() << "\n";
    return datatools::kExitFailed;
  }
  billing::BilledBefore before;
  // Failing to search the ledgers must not pass for "never billed", or the user would be told that
  // numbering starts at 10001.
  if (dos::Status found = billing::find_bill_run_charge(office, before); !found.ok()) {
    c.err << "tallowby counter: there is no INVOCNUM.DAT, and whether this office has billed cannot be told: "
          << found.to_string() << "\n";
    return datatools::kExitFailed;
  }
  if (!before.billed) {
    c.out << "There is no INVOCNUM.DAT yet, and no ledger holds a charge of a bill run: the first bill run makes it, "
             "and its first bill is numbered 10001.\n"
          << printed_line(printed);
    return datatools::kExitDone;
  }
  c.out << "There is no INVOCNUM.DAT, but this office has billed (" << office.shown(before.ledger)
        << " holds a monthly charge of a bill run): the bill run will not start until the counter is put back from "
           "a backup or set.\n"
        << printed_line(printed);
  // Without a usable highest number no figure is offered, and the user is sent to the bills
  // themselves.
  if (known)
    c.out << "Set the next number with: " << set_next << "\n";
  else
    c.out << "Find the last invoice number sent (on the bills kept, or in the customers' mail) and set the one after "
             "it with: tallowby counter set N\n";
  return datatools::kExitDone;
}

// Expects next from next_number, so 1 to 99999. The bound is gathered from the counter first and
// the captures second, and nothing is stored until both have been asked.
int set(long next, datatools::ToolContext& c) {
  const billing::Office& office = *c.office;
  billing::InvoiceCounter counter = office.invoice_counter();
  // The last number given, as far as it can be told, and who tells it.
  long given = 0;
  // Changes together with given, so the refusal names the source that really set the bound.
  std::string told_by;
  // When INVOCNUM.DAT is missing, given stays 0 and the captures alone bound the new number.
  long last = 0;
  // A counter at 99999 gives 10001 next: past that, it bounds nothing.
  if (counter.read(last).ok() && last > 0 && last < kHighest) {
    given = last;
    told_by = "INVOCNUM.DAT holds it";
  }
  const Printed printed = printed_invoices(office);
  tell_unread(printed, c);
  // The larger source wins, and on a tie the counter stays the one named. Counter 10200 and
  // captures up to 10234 make given 10234.
  if (!printed.wrapped() && printed.highest > given) {
    given = printed.highest;
    told_by = printed.where + " printed it";
  }
  // Following that example, 10234 is refused and 10235 goes through. Both sources leave given at
  // 99998 or less, so the given + 1 offered here is a number the command accepts.
  if (next <= given) {
    c.err << "tallowby counter: " << next << " is at or below invoice number " << given << ", already given ("
          << told_by << "): no number is given twice. Set " << given + 1 << " or above.\n";
    return datatools::kExitFailed;
  }
  // The file holds the last number given, not the next: for 10235 it gets 10234, and for 1 it gets
  // 0.
  if (dos::Status s = counter.store(next - 1); !s.ok()) {
    c.err << "tallowby counter: INVOCNUM.DAT could not be written: " << s.to_string() << "\n";
    return datatools::kExitFailed;
  }
  c.out << "INVOCNUM.DAT now holds " << next - 1 << ": the next bill is numbered " << next << ".\n";
  return datatools::kExitDone;
}

}  // namespace

// An empty answer means no fault. No words at all is the request to show; the test for "set" comes
// before next_number, which checks just the count of words and the digits.
std::string counter_usage_fault(const datatools::Arguments& a) {
  if (a.words.empty()) return "";
  if (a.words[0] != "set") return "say set N, or nothing to show the counter: " + a.words[0];
  long n = 0;
  if (!next_number(a, n)) return "set takes the number of the next bill, 1 to 99999";
  return "";
}

// A faulty "set 0" would end up in show here, which is why counter_usage_fault has to come first.
int counter_command(const datatools::Arguments& a, datatools::ToolContext& c) {
  long next = 0;
  if (next_number(a, next)) return set(next, c);
  return show(c);
}

}  // namespace tools
