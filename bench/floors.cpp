/*
 * Replays the file reads and writes of the billing operations over an office folder, so that the
 * harness can time them beside the program itself. The floor functions are chains of a few shared
 * helpers: read_customers loads the customer file, a record's position there is the customer's
 * number, and history_path and current_path turn that number into ledger names. Output whose text
 * does not matter is written as blanks of a given size. A failure travels up as false, with the
 * path and the system's reason in error. Several floors change the office they run on, so a
 * repeated run does the same work only on a restored copy.
 */
#include "floors.h"

#include <filesystem>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "dos/status.h"
#include "dos/text_slot.h"
#include "ledgers/ledger_file.h"
#include "pdf/pdf_file.h"
#include "reports/printer.h"

namespace bench {

namespace {

// Buffer of the two ledger editor floors. At 1,048,576 bytes a read, a ledger of 1,000,000 entries
// of 62 bytes comes in about 60 reads.
constexpr std::size_t kBuffer = 1 << 20;

// Ends with a slash, so callers append a bare file name.
std::string data_folder(const FloorArgs& a) { return a.office + "/DATA/"; }

// Takes its reason from errno, so call it before another system call can change that. The constant
// false lets callers write "return fail(...)" or "done || fail(...)".
bool fail(std::string& error, const std::string& path) {
  error = path + ": " + dos::system_text(errno);
  return false;
}

// Reads a whole file into out (appending); false when it cannot be opened.
bool read_whole(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The size only saves regrowing the string. What is already in out counts too, because the bytes
  // are appended after it.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(out.size() + static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// A write may take fewer bytes than it was given, so this goes on from where the last one stopped
// and repeats one that a signal interrupted. With n at 0 it succeeds without a call, which lets
// write_new make an empty file.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// `synced`: put in place whole, as a data file or a PDF is (on the disk
// before it stands under its name).
bool write_new(const std::string& path, const std::string& bytes, std::string& error, bool synced = false) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(error, path);
  bool ok = write_all(fd, bytes.data(), bytes.size());
  // The sync needs the open descriptor, so it comes before the close, and it is left out once a
  // write has failed.
  if (synced && ok) ok = ::fsync(fd) == 0;
  // The close stands first in the condition so that it also runs after a failed write; the other
  // way round the descriptor would leak.
  if (::close(fd) != 0 || !ok) return fail(error, path);
  return true;
}

// A folder's names on the disk: after a file is put in place in it.
bool sync_folder(const std::string& folder, std::string& error) {
  // Syncing a file does not by itself secure its name in the folder, so the folder is opened and
  // synced as well. O_DIRECTORY makes the open fail on anything else.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(error, folder);
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok || fail(error, folder);
}

// The last whole entry's balance, or 0; one open, one pread, one close.
std::int32_t last_entry_balance(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing ledger counts as a zero balance, which floor_bills and floor_maintainer rely on for
  // customers without a file.
  if (fd < 0) return 0;
  struct stat st;
  std::int32_t balance = 0;
  if (::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(billing::kLedgerEntrySize)) {
    billing::LedgerEntry e;
    // Start of the last whole entry. With 62-byte entries a file of 150 bytes holds two, so this
    // gives (2 - 1) * 62 = 62 and the 26 bytes left over at the end are ignored.
    off_t at = (st.st_size / static_cast<off_t>(sizeof e) - 1) * static_cast<off_t>(sizeof e);
    if (::pread(fd, &e, sizeof e, at) == static_cast<ssize_t>(sizeof e)) balance = e.balance_due;
  }
  ::close(fd);
  return balance;
}

// Makes a file of a given size where only the cost of writing counts, not the text. 150,000 bytes
// go out as two blocks of 65,536 and one of 18,928; a size of zero or less leaves an empty file.
bool write_blanks(const std::string& path, std::int64_t bytes, std::string& error, bool synced = false) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(error, path);
  std::vector<char> block(65536, ' ');
  std::int64_t left = bytes;
  bool ok = true;
  while (ok && left > 0) {
    // The smaller figure is chosen in 64 bits and narrowed afterwards, so a large remainder is not
    // cut short.
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
    ok = write_all(fd, block.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  if (synced && ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok) return fail(error, path);
  return true;
}

// The printer's bytes, written to a capture file in the LPT1 folder; each
// PDF of them a file of its own, synced and its folder synced, as a PDF
// is put in place.
bool write_print(const FloorArgs& a, std::string& error) {
  // An operation that printed nothing gets neither the folder nor a capture file.
  if (a.print_bytes <= 0) return true;
  // The result of mkdir is not looked at, because the folder may already exist; if it could not be
  // made, opening floor.PRN reports it.
  std::string folder = a.office + "/LPT1";
  ::mkdir(folder.c_str(), 0777);
  // print_bytes counts the PDFs too, so they are taken off to get the capture's own size:
  // 1,000,000 bytes with PDFs of 300,000 and 50,000 leave 650,000 for floor.PRN.
  std::int64_t capture = a.print_bytes;
  for (std::int64_t pdf : a.pdf_bytes) capture -= pdf;
  if (!write_blanks(folder + "/floor.PRN", std::max<std::int64_t>(capture, 0), error)) return false;
  // The folder is synced after each PDF and not once at the end, so two PDFs cost two file syncs
  // and two folder syncs.
  for (std::size_t i = 0; i < a.pdf_bytes.size(); ++i)
    if (!write_blanks(folder + "/floor-" + std::to_string(i) + ".pdf", a.pdf_bytes[i], error, true) ||
        !sync_folder(folder, error))
      return false;
  return true;
}

// Lays the file's bytes directly over the record type. Element n of out is customer number n, and
// the callers build ledger names from that position, so the order must not change.
bool read_customers(const FloorArgs& a, std::vector<billing::CustomerRecord>& out, std::string& error) {
  std::string bytes;
  std::string path = data_folder(a) + "CUSTOMER.DAT";
  if (!read_whole(path, bytes)) return fail(error, path);
  // The division drops an incomplete record at the end of the file.
  out.resize(bytes.size() / sizeof(billing::CustomerRecord));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(billing::CustomerRecord));
  return true;
}

// The two-digit year and the number padded to six digits: year 95 and customer 7 give
// 95000007.HIS.
std::string history_path(const FloorArgs& a, const char* year2, long n) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%06ld.HIS", year2, n);
  return data_folder(a) + b;
}

// Current-month files carry no year: customer 7 gives 000007.CUR.
std::string current_path(const FloorArgs& a, long n) {
  char b[32];
  std::snprintf(b, sizeof b, "%06ld.CUR", n);
  return data_folder(a) + b;
}

// The flag must be exactly one letter, in either case, with a NUL after it; a longer text
// beginning with Y does not count as active.
bool active(const billing::CustomerRecord& c) {
  return (c.active[0] == 'Y' || c.active[0] == 'y') && c.active[1] == '\0';
}

// The index lines, in number order.
std::string index_lines(const std::vector<billing::CustomerRecord>& customers) {
  std::string lines;
  lines.reserve(customers.size() * sizeof(billing::CustomerIndexEntry));
  for (std::size_t n = 0; n < customers.size(); ++n) {
    const billing::CustomerRecord& c = customers[n];
    // One line of 76 bytes: number at 0, sort name at 10, active flag at 44, date at 49, phone at
    // 58, then CR LF at 74. sorted_lines and floor_customer_report use these offsets, so they must
    // change together.
    char e[76];
    std::memset(e, ' ', sizeof e);
    e[9] = e[43] = e[48] = e[63] = '\0';
    char number[24];
    std::snprintf(number, sizeof number, "%zu", n);
    // The text's NUL is copied with it, and blanks stay behind it: 123 becomes the digits, a NUL,
    // then blanks up to the NUL at 9.
    std::memcpy(e, number, std::min<std::size_t>(std::strlen(number) + 1, 9));
    std::string sort = dos::slot_text(c.sort_name);
    std::memcpy(e + 10, sort.c_str(), sort.size() + 1);
    std::string act = dos::slot_text(c.active);
    std::memcpy(e + 44, act.c_str(), std::min<std::size_t>(act.size() + 1, 5));
    // A stopped customer shows the date of stopping, the others the date of starting.
    std::string date = dos::slot_text(c.active[0] == 'N' || c.active[0] == 'n' ? c.stop_date : c.start_date);
    std::memcpy(e + 49, date.c_str(), date.size() + 1);
    // The phone's 16 bytes are filled with NULs, not blanks. At most 14 are then copied in, so at
    // least two NULs stand before the CR.
    std::memset(e + 58, 0, 16);
    std::string phone = dos::slot_text(c.phone);
    std::memcpy(e + 58, phone.data(), std::min<std::size_t>(phone.size(), 14));
    e[74] = '\r';
    e[75] = '\n';
    lines.append(e, sizeof e);
  }
  return lines;
}

// Whole lines ordered by their bytes from `column` (1-based) on, letters
// without regard to case, equal keys in their old order.
std::string sorted_lines(const std::string& text, std::size_t line, std::size_t column) {
  std::size_t count = text.size() / line;
  // Positions are sorted instead of the lines, so each line is copied just once, into its final
  // place.
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  auto key_less = [&](std::size_t a, std::size_t b) {
    // Read as unsigned because std::toupper is not defined for negative values, which a plain char
    // above 127 can give.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(text.data() + a * line);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(text.data() + b * line);
    // Runs to the end of the line, so the fields after the sort name settle ties. For the index,
    // column 10 means byte 9, a NUL in every line, and the sort name from byte 10 decides.
    for (std::size_t i = column - 1; i < line; ++i) {
      int cx = std::toupper(x[i]), cy = std::toupper(y[i]);
      if (cx != cy) return cx < cy;
    }
    return false;
  };
  std::stable_sort(order.begin(), order.end(), key_less);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i : order) out.append(text, i * line, line);
  return out;
}

// The index rebuild shared by three floors: CUSTINDX.DAT in number order goes to the data folder,
// INDXSRTD in name order to the office folder. The sorted lines are handed back so that
// floor_customer_report need not read them again.
bool index_work(const FloorArgs& a, std::vector<billing::CustomerRecord>& customers, std::string& sorted,
                std::string& error) {
  if (!read_customers(a, customers, error)) return false;
  std::string lines = index_lines(customers);
  // Both put in place whole, as the rebuild does.
  if (!write_new(data_folder(a) + "CUSTINDX.DAT", lines, error, true) || !sync_folder(data_folder(a), error))
    return false;
  sorted = sorted_lines(lines, 76, 10);
  return write_new(a.office + "/INDXSRTD", sorted, error, true) && sync_folder(a.office, error);
}

// The month-end's moves: every current-month file appended to its history
// file and removed.
// A run that says its work is saved must have it on the disk: the least it
// can do is one sync of everything it wrote, at its end.
bool sync_written(const FloorArgs& a, std::string& error) {
  // The data folder only serves to name the file system: syncfs flushes everything on it, so the
  // printed files and those beside DATA are covered too when they lie on the same one.
  std::string data = data_folder(a);
  int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(error, data);
  bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok || fail(error, data);
}

// Lists the current-month files, then for each one reads it whole, appends it to the customer's 95
// history and deletes it. It stops at the first failure, leaving the months already moved where
// they are.
bool move_months(const FloorArgs& a, std::string& error) {
  std::string data = data_folder(a);
  DIR* d = ::opendir(data.c_str());
  if (!d) return fail(error, data);
  // The names are collected before anything is deleted, because removing files while readdir walks
  // the same folder can upset the walk.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::size_t len = std::strlen(e->d_name);
    if (len > 4 && strcasecmp(e->d_name + len - 4, ".CUR") == 0) names.push_back(e->d_name);
  }
  ::closedir(d);
  std::string bytes;
  for (const std::string& name : names) {
    bytes.clear();
    if (!read_whole(data + name, bytes)) return fail(error, data + name);
    // strtol stops at the dot, so 000123.CUR gives 123 and its entries go to 95000123.HIS.
    long n = std::strtol(name.c_str(), nullptr, 10);
    std::string his = history_path(a, "95", n);
    int fd = ::open(his.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return fail(error, his);
    // Appends whole entries only, so that later ones stay aligned: of 200 bytes, 3 * 62 = 186 are
    // written.
    bool ok = write_all(fd, bytes.data(), bytes.size() / 62 * 62);
    if (::close(fd) != 0 || !ok) return fail(error, his);
    // Comes after the append has been written and closed without error; deleted earlier, a failed
    // write would lose the month.
    if (::unlink((data + name).c_str()) != 0) return fail(error, data + name);
  }
  return true;
}

}  // namespace

// For each customer, takes the last history balance, reads the current month, and, where a bill is
// due, stores the next invoice number and adds the monthly charge. The printed bytes follow, and
// one sync at the end covers the whole run.
bool floor_bills(const FloorArgs& a, std::string& error) {
  std::vector<billing::CustomerRecord> customers;
  if (!read_customers(a, customers, error)) return false;
  std::string inv_path = data_folder(a) + "INVOCNUM.DAT";
  int inv = ::open(inv_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (inv < 0) return fail(error, inv_path);
  long invoice = 10000;
  std::string bytes;
  for (std::size_t n = 0; n < customers.size(); ++n) {
    const billing::CustomerRecord& c = customers[n];
    std::int32_t history = last_entry_balance(history_path(a, "95", static_cast<long>(n)));
    std::string cur = current_path(a, static_cast<long>(n));
    // O_CREAT makes an empty month for a customer who has none, and O_APPEND puts the charge after
    // the last entry wherever the reading stopped.
    int fd = ::open(cur.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return fail(error, cur);
    bytes.clear();
    char buf[65536];
    for (;;) {
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(got));
    }
    std::size_t entries = bytes.size() / 62;
    std::int32_t current = 0;
    bool charged = false;
    for (std::size_t i = 0; i < entries; ++i) {
      billing::LedgerEntry e;
      std::memcpy(&e, bytes.data() + i * 62, 62);
      // Overwritten on each pass, so the last entry's balance remains.
      current = e.balance_due;
      // A month that already holds a lawn care entry is not charged a second time.
      if (std::strncmp(e.description, "Lawn Care", 9) == 0) charged = true;
    }
    // A bill goes to active customers and also to inactive ones whose balance is not zero, credits
    // included.
    if (active(c) || history != 0 || current != 0) {
      char number[32] = {};
      // The first number is 10001, written as a blank and 000010001. That is ten characters; the
      // other two of the 12 bytes are NULs from the cleared array. The remainder keeps the number
      // below 100,000.
      std::snprintf(number, sizeof number, " %09ld", ++invoice % 100000);
      // Written at offset 0 for each bill, so the file keeps just the latest number.
      if (::pwrite(inv, number, 12, 0) != 12) return fail(error, inv_path);
      if (active(c) && c.monthly_charge > 0 && !charged) {
        billing::LedgerEntry e = billing::make_ledger_entry();
        e.billed = c.monthly_charge;
        if (!write_all(fd, reinterpret_cast<const char*>(&e), sizeof e)) return fail(error, cur);
      }
    }
    ::close(fd);
  }
  ::close(inv);
  return write_print(a, error) && sync_written(a, error);
}

bool floor_month_end(const FloorArgs& a, std::string& error) {
  return move_months(a, error) && sync_written(a, error);
}

// The months are moved first, so that the balance read from each 95 file already includes the last
// month. Each balance that is not zero then opens a 96 file with a single entry.
bool floor_year_end(const FloorArgs& a, std::string& error) {
  if (!move_months(a, error)) return false;
  std::string data = data_folder(a);
  DIR* d = ::opendir(data.c_str());
  if (!d) return fail(error, data);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::size_t len = std::strlen(e->d_name);
    if (len > 6 && std::strncmp(e->d_name, "95", 2) == 0 && strcasecmp(e->d_name + len - 4, ".HIS") == 0)
      names.push_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& name : names) {
    std::int32_t balance = last_entry_balance(data + name);
    if (balance == 0) continue;
    // The name read as a number includes the year: 95000123 less 95,000,000 is customer 123.
    long n = std::strtol(name.c_str(), nullptr, 10) - 95000000L;
    billing::LedgerEntry e = billing::make_ledger_entry();
    dos::set_slot(e.date, "01/01/96");
    dos::set_slot(e.description, "Balance carried forward from 95");
    e.balance_due = balance;
    if (!write_new(history_path(a, "96", n), std::string(reinterpret_cast<const char*>(&e), sizeof e), error))
      return false;
  }
  return sync_written(a, error);
}

// The files on the disk are the result here; the records and sorted lines handed back are dropped.
bool floor_index(const FloorArgs& a, std::string& error) {
  std::vector<billing::CustomerRecord> customers;
  std::string sorted;
  return index_work(a, customers, sorted, error);
}

bool floor_labels(const FloorArgs& a, std::string& error) {
  std::vector<billing::CustomerRecord> customers;
  std::string sorted;
  return index_work(a, customers, sorted, error) && write_print(a, error);
}

bool floor_maintainer(const FloorArgs& a, std::string& error) {
  std::vector<billing::CustomerRecord> customers;
  if (!read_customers(a, customers, error)) return false;
  std::string rows;
  for (std::size_t n = 0; n < customers.size(); ++n) {
    const billing::CustomerRecord& c = customers[n];
    std::int32_t history = last_entry_balance(history_path(a, "95", static_cast<long>(n)));
    std::int32_t current = last_entry_balance(current_path(a, static_cast<long>(n)));
    // An inactive customer is listed only when something is owed; a credit alone gives no row,
    // unlike in floor_bills.
    if (!active(c) && history <= 0 && current <= 0) continue;
    // A current balance that is not zero wins, even a credit; otherwise a positive history balance
    // stands. Current 0 with history 500 gives 500, current -200 with history 500 gives -200,
    // current 0 with history -300 gives 0.
    std::int32_t past_due = current != 0 ? current : history > 0 ? history : 0;
    char row[256];
    int len = std::snprintf(row, sizeof row, "%-18s %06ld %-30s%-12s%-12s\r\n", dos::slot_text(c.maintainer).c_str(),
                            static_cast<long>(n), dos::slot_text(c.name).c_str(),
                            billing::amount_column(c.monthly_charge).c_str(), billing::amount_column(past_due).c_str());
    rows.append(row, static_cast<std::size_t>(len));
  }
  if (!write_new(a.office + "/insort.dat", rows, error)) return false;
  // Sorting whole rows: a plain sort of the lines.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < rows.size();) {
    // Finds a line end each time, since every row is written with CR LF; the newline stays with
    // its line.
    std::size_t end = rows.find('\n', at);
    lines.push_back(rows.substr(at, end + 1 - at));
    at = end + 1;
  }
  // Rows begin with the padded maintainer name and then the number with leading zeros, so plain
  // byte order groups them by maintainer and, within one, by customer number.
  std::stable_sort(lines.begin(), lines.end());
  std::string sorted;
  sorted.reserve(rows.size());
  for (const std::string& l : lines) sorted += l;
  return write_new(a.office + "/outsort.dat", sorted, error) && write_print(a, error);
}

bool floor_accounting(const FloorArgs& a, std::string& error) {
  std::vector<billing::CustomerRecord> customers;
  if (!read_customers(a, customers, error)) return false;
  std::string bytes;
  for (std::size_t n = 0; n < customers.size(); ++n) {
    // Clearing keeps the string's memory, so one buffer serves all the ledgers. A customer without
    // a history file is passed over.
    bytes.clear();
    read_whole(history_path(a, "95", static_cast<long>(n)), bytes);
  }
  return write_print(a, error);
}

bool floor_customer_report(const FloorArgs& a, std::string& error) {
  std::vector<billing::CustomerRecord> customers;
  std::string sorted;
  if (!index_work(a, customers, sorted, error)) return false;
  std::string yes, no;
  for (std::size_t at = 0; at + 76 <= sorted.size(); at += 76) {
    // Byte 44 is the active flag that index_lines placed. A line with neither Y nor N goes to
    // SORTOUT.DAT alone, and both lists keep the sorted order.
    char flag = sorted[at + 44];
    if (flag == 'Y' || flag == 'y') yes.append(sorted, at, 76);
    else if (flag == 'N' || flag == 'n') no.append(sorted, at, 76);
  }
  std::string data = data_folder(a);
  return write_new(data + "SORTOUT.DAT", sorted, error) && write_new(data + "NOINDX.DAT", no, error) &&
         write_new(data + "YESINDX.DAT", yes, error) && write_print(a, error);
}

// As the accounting floor, but with the current month of each customer read besides the history.
bool floor_income(const FloorArgs& a, std::string& error) {
  std::vector<billing::CustomerRecord> customers;
  if (!read_customers(a, customers, error)) return false;
  std::string bytes;
  for (std::size_t n = 0; n < customers.size(); ++n) {
    bytes.clear();
    read_whole(history_path(a, "95", static_cast<long>(n)), bytes);
    bytes.clear();
    read_whole(current_path(a, static_cast<long>(n)), bytes);
  }
  return write_print(a, error);
}

namespace {

// billing.ini and every file of the data folder, each read whole once.
bool read_every_file(const FloorArgs& a, std::string& error) {
  std::string bytes;
  if (!read_whole(a.office + "/billing.ini", bytes)) return fail(error, a.office + "/billing.ini");
  const std::string folder = data_folder(a);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return fail(error, folder);
  while (dirent* e = ::readdir(d)) {
    // Skips the entries for the folder itself and its parent, along with hidden files.
    if (e->d_name[0] == '.') continue;
    bytes.clear();
    read_whole(folder + e->d_name, bytes);
  }
  ::closedir(d);
  return true;
}

}  // namespace

bool floor_check(const FloorArgs& a, std::string& error) { return read_every_file(a, error); }

// The archive is read back once too: the backup must, before it says it is done.
bool floor_backup(const FloorArgs& a, std::string& error) {
  std::string back;
  const std::string archive = a.office + "/floor.tar.gz";
  // The order matters: the archive must be written before it can be read back, and a failed step
  // ends the chain.
  return read_every_file(a, error) && write_blanks(archive, a.print_bytes, error) &&
         (read_whole(archive, back) || fail(error, archive));
}

// The journal's transactions stand in date order: the ledgers' entries
// sorted by date (stable, in memory), then as many bytes as the journal
// written and put in place whole.
bool floor_export(const FloorArgs& a, std::string& error) {
  std::string bytes;
  if (!read_whole(a.office + "/billing.ini", bytes)) return fail(error, a.office + "/billing.ini");
  const std::string folder = data_folder(a);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return fail(error, folder);
  // Eight bytes stand for an entry in the sort, so its whole record need not be moved; entry is
  // its place in reading order.
  struct Dated {
    std::uint32_t date;  // YYMMDD
    std::uint32_t entry;
  };
  std::vector<Dated> entries;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    bytes.clear();
    read_whole(folder + e->d_name, bytes);
    const std::size_t len = std::strlen(e->d_name);
    // Other files are read, since the export needs them, but hold no dated entries. The length
    // test comes first so that the step back of four stays within the name.
    if (len < 4 || (strcasecmp(e->d_name + len - 4, ".HIS") != 0 && strcasecmp(e->d_name + len - 4, ".CUR") != 0))
      continue;
    for (std::size_t at = 0; at + sizeof(billing::LedgerEntry) <= bytes.size(); at += sizeof(billing::LedgerEntry)) {
      const char* date = bytes.data() + at + offsetof(billing::LedgerEntry, date);
      // Two digits as a number. The date 06/14/95 gives 95 * 10000 + 6 * 100 + 14 = 950614, which
      // puts the year first so that plain numbers sort by date.
      auto two = [&](int i) { return static_cast<std::uint32_t>((date[i] - '0') * 10 + (date[i + 1] - '0')); };
      entries.push_back({two(6) * 10000 + two(0) * 100 + two(3), static_cast<std::uint32_t>(entries.size())});
    }
  }
  ::closedir(d);
  // Stable, so entries of the same day keep their reading order. The order is not written out: the
  // journal below is blanks of the right size.
  std::stable_sort(entries.begin(), entries.end(), [](const Dated& x, const Dated& y) { return x.date < y.date; });
  return write_blanks(a.office + "/floor.journal", a.print_bytes, error, true) && sync_folder(a.office, error);
}

bool floor_export_customers(const FloorArgs& a, std::string& error) {
  std::string bytes;
  // Both files are read into the same string, one after the other; its content is not used.
  const std::string customers = data_folder(a) + "CUSTOMER.DAT";
  return (read_whole(a.office + "/billing.ini", bytes) || fail(error, a.office + "/billing.ini")) &&
         (read_whole(customers, bytes) || fail(error, customers)) &&
         write_blanks(a.office + "/floor.csv", a.print_bytes, error);
}

bool floor_receivables(const FloorArgs& a, std::string& error) { return read_every_file(a, error); }

namespace {

// A printer stream through the renderer into floor.pdf.
bool render_stream(const FloorArgs& a, const std::string& stream, std::string& error) {
  std::unique_ptr<dos::Platform> os = dos::make_posix_platform();
  auto opened = os->open(stream, dos::kRead);
  if (!opened.ok()) return fail(error, stream);
  std::unique_ptr<dos::File> in = std::move(opened).value();
  pdf::PdfOptions options;
  options.paper = pdf::paper_named("letter");
  int pages = 0;
  // Passes the renderer the number of bytes read, or -1 when the read failed.
  pdf::Input read = [&](char* buffer, std::size_t size) -> long {
    auto n = in->read(buffer, size);
    return n.ok() ? static_cast<long>(*n) : -1;
  };
  dos::Status s = pdf::write_pdf_file(*os, read, a.office + "/floor.pdf", options, pages);
  if (!s.ok()) error = pdf::pdf_failure(s);
  return s.ok();
}

// Every file read once, then the printer stream through the renderer.
bool read_and_render(const FloorArgs& a, const std::string& stream, std::string& error) {
  return read_every_file(a, error) && render_stream(a, stream, error);
}

}  // namespace

bool floor_aging_pdf(const FloorArgs& a, std::string& error) {
  return read_and_render(a, a.office + "/aging.prn", error);
}

bool floor_statements_pdf(const FloorArgs& a, std::string& error) {
  return read_and_render(a, a.office + "/statements.prn", error);
}

bool floor_bill_pdfs(const FloorArgs& a, std::string& error) {
  std::string capture;
  // Expects one capture in an existing LPT1 folder: with several, the last one listed is taken,
  // and a missing folder makes the iterator throw.
  for (const auto& e : std::filesystem::directory_iterator(a.office + "/LPT1"))
    if (e.path().extension() == ".PRN") capture = e.path().string();
  if (capture.empty()) return fail(error, a.office + "/LPT1");
  return render_stream(a, capture, error) && write_blanks(a.office + "/floor.out", a.print_bytes, error);
}

bool floor_bill_pdfs_synced(const FloorArgs& a, std::string& error) {
  return floor_bill_pdfs(a, error) && sync_written(a, error);
}

bool floor_editor_view(const FloorArgs& a, std::string& error) {
  // Streams the ledger through one buffer, as a page-at-a-time reader must.
  std::string path = history_path(a, "95", 0);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(error, path);
  std::vector<char> buf(kBuffer);
  // The bytes are dropped; the loop ends at the end of the file or on a failed read.
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
  // Leaves an empty TEMP.DAT, emptying one that was already there.
  return write_new(a.office + "/TEMP.DAT", "", error);
}

bool floor_editor_edit(const FloorArgs& a, std::string& error) {
  // The ledger read once and its new content written once beside it, then
  // put in its place.
  std::string path = current_path(a, 0);
  std::string temp = a.office + "/TEMP.DAT";
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(error, path);
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return fail(error, temp);
  std::vector<char> buf(kBuffer);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n <= 0) break;
    // The write stands before "&& ok", so the copy goes on after a failure, while ok stays false
    // once it has become so.
    ok = write_all(out, buf.data(), static_cast<std::size_t>(n)) && ok;
  }
  ::close(in);
  // Closed and checked before the rename, so that an incomplete copy does not replace the ledger.
  if (::close(out) != 0 || !ok) return fail(error, temp);
  // Replaces the old ledger in one step, which works only while the office folder and DATA are on
  // the same file system.
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(error, path);
  return true;
}

// Makes the helper callable from the harness. A result of 0 can mean a zero balance, a missing
// file or one shorter than an entry.
std::int32_t floor_last_balance(const std::string& path) { return last_entry_balance(path); }

// The capture is read whole and its text dropped; of the PDF only the size counts, and the file is
// synced but not its folder.
bool floor_pdf(const std::string& capture, const std::string& out, std::int64_t pdf_bytes, std::string& error) {
  std::string bytes;
  if (!read_whole(capture, bytes)) return fail(error, capture);
  // A PDF is put in place only once it is on the disk: the sync is the
  // least that costs.
  return write_blanks(out, pdf_bytes, error, true);
}

}  // namespace bench
