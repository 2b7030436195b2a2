/*
 * Builds a small office on disk for the report tests and reads back what the reports print.
 * Customers become raw records and index lines, and entries become ledger bytes with running
 * balances, all written into the office's data folder. start_office or lay_down_sample_office
 * prepares the office, choose_row queues keys before a report runs, and printed or printed_runs
 * then collects its output for expect_golden to compare. Output is compared byte for byte, so a
 * change to the sample data changes the golden files too.
 */
#include "report_office.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dos/drives.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "screen/keys.h"
#include "support/ledger_entry.h"

using testing_support::Office;

namespace report_testing {

// The record starts zeroed, so a member not set here is zero in the file. write_customers copies
// the whole struct to disk as raw bytes.
billing::CustomerRecord customer_record(const Customer& c) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, c.name);
  dos::set_slot(r.sort_name, c.sort_name);
  dos::set_slot(r.active, c.active);
  dos::set_slot(r.street1, c.street1);
  dos::set_slot(r.street2, c.street2);
  dos::set_slot(r.city, c.city);
  dos::set_slot(r.state, c.state);
  dos::set_slot(r.zip, c.zip);
  dos::set_slot(r.country, c.country);
  dos::set_slot(r.maintainer, c.maintainer);
  dos::set_slot(r.phone, c.phone);
  r.monthly_charge = c.monthly_charge;
  dos::set_slot(r.start_date, c.start_date);
  dos::set_slot(r.stop_date, c.stop_date);
  r.record_mark = billing::kRecordMark;
  return r;
}

// Lays out a fixed line of 76 bytes, blank filled, with texts at 0, 10, 44, 49 and 58 and CR LF in
// the last two bytes. Each text ends in a zero byte, and what follows it up to the next column
// stays blank: number 11 is "11", a zero, blanks at 3 to 8 and a zero at 9.
std::string index_line(const billing::CustomerRecord& r, std::int32_t number) {
  char b[76];
  std::memset(b, ' ', sizeof b);
  b[9] = '\0';
  std::string digits = std::to_string(number);
  std::memcpy(b, digits.c_str(), digits.size() + 1);
  b[43] = '\0';
  std::strcpy(b + 10, r.sort_name);
  b[48] = '\0';
  std::strcpy(b + 44, r.active);
  b[63] = '\0';
  // An inactive customer shows the stop date here, anyone else the start date. A date such as
  // 03/31/95 fills 49 to 56 and its zero byte lands on 57, just before the phone.
  std::strcpy(b + 49, r.active[0] == 'N' || r.active[0] == 'n' ? r.stop_date : r.start_date);
  // At most 14 bytes of the phone fit, and its column is filled with zeros, not blanks. "(937)
  // 555-0199 ext 12" therefore keeps just "(937) 555-0199".
  std::size_t phone = strnlen(r.phone, 14);
  std::memset(b + 58, 0, 14);
  std::memcpy(b + 58, r.phone, phone);
  b[72] = b[73] = '\0';
  b[74] = '\r';
  b[75] = '\n';
  // The length is passed because the line holds zero bytes, at which a plain C string would end.
  return std::string(b, sizeof b);
}

// A customer's number is the position in the vector, from 0, and equals the record's position in
// CUSTOMER.DAT. The index lines follow the same order and are not sorted by name.
void write_customers(Office& o, const std::vector<Customer>& customers) {
  std::string file, index;
  for (std::size_t i = 0; i < customers.size(); ++i) {
    billing::CustomerRecord r = customer_record(customers[i]);
    file.append(reinterpret_cast<const char*>(&r), sizeof r);
    index += index_line(r, static_cast<std::int32_t>(i));
  }
  testing_support::write_file(o.data("CUSTOMER.DAT"), file);
  testing_support::write_file(o.data("CUSTINDX.DAT"), index);
}

namespace {

// Widens a text but never cuts it: one longer than the width passes through unchanged.
std::string padded(const std::string& text, std::size_t width) {
  std::string s = text;
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

}  // namespace

// The balance is stored as given and not worked out, so a test can store one that does not follow
// from the entries before it.
std::string padded_entry_bytes(const std::string& date, const std::string& description, std::int32_t billed,
                               std::int32_t paid, std::int32_t balance_due) {
  return testing_support::entry_bytes(padded(date, 8), padded(description, 35), billed, paid, balance_due);
}

// An opening of 4500 with 3000 billed and then 4500 paid stores balances of 7500 and 3000. The
// entry that carries last year's balance has no amounts, so it stores the opening itself.
std::string ledger_bytes(std::int32_t opening, const std::vector<Entry>& entries) {
  std::string out;
  std::int32_t balance = opening;
  for (const Entry& x : entries) {
    if (x.billed != 0 || x.paid != 0) balance += x.billed - x.paid;
    // The year's opening entry is written unpadded, as the year-end writes it.
    bool carried = x.description.rfind("Balance carried forward from ", 0) == 0;
    out += testing_support::entry_bytes(padded(x.date, 8), carried ? x.description : padded(x.description, 35),
                                        x.billed, x.paid, balance, x.tax[0]);
  }
  return out;
}

// Customer 3 in year 95 gives "95000003.HIS": two digits of year, then the number with zeros to
// six places. The cast makes the argument match %ld on every platform.
std::string history_file(std::int32_t customer, const std::string& year2) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06ld.HIS", year2.c_str(), static_cast<long>(customer));
  return name;
}

std::string current_file(std::int32_t customer) {
  char name[32];
  std::snprintf(name, sizeof name, "%06ld.CUR", static_cast<long>(customer));
  return name;
}

// The date is set first so that the program already starts on it. A failed ASSERT leaves only this
// function; the calling test goes on.
void start_office(Office& o) {
  o.platform.set_date(1995, 6, 20);
  ASSERT_EQ(o.start(), -1);
}

namespace {

// A month of service: the charge on the first, the payment (if any) later.
void month(std::vector<Entry>& l, int m, std::int32_t charge, std::int32_t paid) {
  // The month must lie between 1 and 6, the range of the names below.
  const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
  const std::string d1 = mm + "/01/95", d2 = mm + "/12/95";
  static const char* const names[] = {"", "January", "February", "March", "April", "May", "June"};
  l.push_back({d1, std::string("Service for ") + names[m], charge, 0});
  // With nothing paid no payment entry is written, and the charge stays in the balance.
  if (paid != 0) l.push_back({d2, "Payment - thank you", 0, paid});
}

// January to last_month, each paid except unpaid_month.
std::vector<Entry> months(std::int32_t charge, int last_month, int unpaid_month = 0) {
  // The opening entry has to begin with exactly these words, since ledger_bytes knows it by them.
  // An unpaid_month of 0 matches no month, so all of them are paid.
  std::vector<Entry> l{{"01/01/95", "Balance carried forward from 94"}};
  for (int m = 1; m <= last_month; ++m) month(l, m, charge, m == unpaid_month ? 0 : charge);
  return l;
}

void ledger(Office& o, const std::string& name, std::int32_t opening, const std::vector<Entry>& entries) {
  testing_support::write_file(o.data(name), ledger_bytes(opening, entries));
}

}  // namespace

// The program is started before any of these files exist, so the reports must read them when they
// run. Customer numbers are the indexes of the vector and also name the ledger files, so the two
// parts below have to stay in step.
void lay_down_sample_office(Office& o) {
  start_office(o);
  std::vector<Customer> c(12);
  c[0] = {"Alice Whitman", "Whitman Alice", "Y", "14 Oak Lane", "", "Springfield", "Ohio", "45501", "",
          "Bob Green", "(937) 555-0101", 2500, "01/05/95", ""};
  // The phone is longer than the 14 bytes an index line has for it.
  c[1] = {"Carlos Mendes", "Mendes Carlos", "Y", "220 River Road", "Suite 4", "Dayton", "Ohio", "45402", "",
          "Ann Baker", "(937) 555-0199 ext 12", 3000, "11/02/93", ""};
  // Inactive, so the index line carries the stop date.
  c[2] = {"Dorothy Klein", "Klein Dorothy", "N", "9 Birch Court", "", "Springfield", "Ohio", "45503", "",
          "Bob Green", "(937) 555-0123", 2000, "", "03/31/95"};
  // The state is stored with trailing blanks, which the other customers do not have.
  c[3] = {"Edward Norris", "Norris Edward", "Y", "301 High Street", "", "Urbana", "OH   ", "43078", "",
          "Ann Baker", "(937) 555-0177", 4500, "04/12/94", ""};
  c[4] = {"Fiona O'Brien", "Obrien Fiona", "N", "77 Limestone Street", "", "Springfield", "Ohio", "45505", "",
          "Cyril Dawes", "555-0110", 2000, "", "05/15/95"};
  c[5] = {"George Patel", "Patel George", "Y", "8 Maple Crescent", "", "Windsor", "Ontario", "N9A 1A1", "Canada",
          "Cyril Dawes", "(519) 555-0133", 3500, "02/01/95", ""};
  c[6] = {"Harriet Quinn", "Quinn Harriet", "Y", "52 Fountain Avenue", "", "Springfield", "Ohio", "45504", "",
          "Bob Green", "(937) 555-0145", 2500, "06/01/94", ""};
  // Neither a phone nor a monthly charge.
  c[7] = {"Ivan Russo", "Russo Ivan", "Y", "3 Snyder Road", "", "Enon", "Ohio", "45323", "",
          "Ann Baker", "", 0, "01/15/95", ""};
  c[8] = {"Bartholomew Fitzgerald-Worthington III", "Fitzgerald Bartholomew", "Y", "1 Ridgewood Estates Drive",
          "Gate House", "Yellow Springs", "Ohio", "45387", "", "Cyril Dawes", "(937) 555-0188", 6000, "09/09/94", ""};
  c[9] = {"Jane Smith", "Smith Jane", "Y", "410 Plum Street", "", "Springfield", "Ohio", "45506", "",
          "Bob Green", "(937) 555-0166", 2800, "05/20/95", ""};
  // The sort name begins with a small letter, next to "Smith Jane" with a capital.
  c[10] = {"John Smith", "smith John", "Y", "18 Cedar Street", "", "New Carlisle", "Ohio", "45344", "",
           "Ann Baker", "(937) 555-0155", 2200, "03/03/95", ""};
  c[11] = {"Karen Young", "Young Karen", "N", "6 Harding Road", "", "Springfield", "Ohio", "45502", "",
           "Bob Green", "(937) 555-0100", 2500, "", "02/28/95"};
  write_customers(o, c);

  // 0: everything paid to May's charge; June paid and a taxed extra charged.
  {
    std::vector<Entry> h = months(2500, 5, 5);
    ledger(o, history_file(0), 0, h);
    // Opens with the 2500 that the history ends on, and runs 0, 1500, 1590.
    ledger(o, current_file(0), 2500,
           {{"06/03/95", "Payment - thank you", 0, 2500},
            {"06/10/95", "Hedge trimming", 1500, 0, "Y"},
            {"06/10/95", "Tax Charged", 90, 0}});
  }
  // 1: a debt carried from last year, paid off in March; May unpaid.
  {
    std::vector<Entry> h{{"01/01/95", "Balance carried forward from 94"}};
    month(h, 1, 3000, 4500);
    month(h, 2, 3000, 3000);
    month(h, 3, 3000, 6000);
    month(h, 4, 3000, 3000);
    month(h, 5, 3000, 0);
    ledger(o, history_file(1), 4500, h);
  }
  // 2: stopped at the end of March, all paid.
  ledger(o, history_file(2), 0, months(2000, 3));
  // 3: a taxed fertilizer in April; May paid in June.
  {
    std::vector<Entry> h = months(4500, 5, 5);
    // Position 9 is May's charge: the opening entry is 0 and four paid months take 1 to 8.
    // Inserting there keeps the dates in order.
    h.insert(h.begin() + 9, {{"04/18/95", "Spring fertilizer", 4000, 0, "Y"},
                             {"04/18/95", "Tax Charged", 240, 0},
                             {"04/30/95", "Payment - thank you", 0, 4240}});
    ledger(o, history_file(3), 0, h);
    ledger(o, current_file(3), 4500, {{"06/05/95", "Payment - thank you", 0, 4500}});
  }
  // 4: stopped in May owing $15.00.
  {
    std::vector<Entry> h = months(2000, 4);
    h.push_back({"05/01/95", "Service for May", 2000, 0});
    h.push_back({"05/14/95", "Part payment", 0, 500});
    ledger(o, history_file(4), 0, h);
  }
  // 5: a taxed tree removal, all paid.
  {
    std::vector<Entry> h = months(3500, 5);
    h.push_back({"05/22/95", "Tree removal", 12000, 0, "Y"});
    h.push_back({"05/22/95", "Tax Charged", 720, 0});
    h.push_back({"05/30/95", "Payment - thank you", 0, 12720});
    ledger(o, history_file(5), 0, h);
  }
  // 6: paid ahead in June: a credit of $20.00.
  ledger(o, history_file(6), 0, months(2500, 5));
  // The balance runs to -2000, so a credit is a negative balance.
  ledger(o, current_file(6), 0, {{"06/02/95", "Payment in advance", 0, 2000}});
  // 7: no monthly charge; snow removal in February still owed.
  ledger(o, history_file(7), 0,
         {{"01/01/95", "Balance carried forward from 94"}, {"02/06/95", "Snow removal", 1200, 0}});
  // 8: May unpaid, half of it paid in June.
  ledger(o, history_file(8), 0, months(6000, 5, 5));
  ledger(o, current_file(8), 6000, {{"06/02/95", "Payment", 0, 3000}});
  // 9: new in May: no history yet, a start-up visit in June.
  ledger(o, current_file(9), 0, {{"06/01/95", "Start-up visit", 2800, 0}});
  // 10: a T-description that is no tax line.
  {
    std::vector<Entry> h = months(2200, 5);
    h.push_back({"05/20/95", "Trimming shrubs", 1000, 0});
    h.push_back({"05/28/95", "Payment - thank you", 0, 1000});
    ledger(o, history_file(10), 0, h);
  }
  // 11: stopped in February before any entry this year.
}

// A missing LPT1 folder sets the error code and gives an empty list instead of an exception. The
// folder is listed in no fixed order, so the paths are sorted, and the runs come oldest first as
// long as the capture names rise with time.
std::vector<std::string> printed_runs(Office& o) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(o.file("LPT1"), ec))
    if (testing_support::is_capture_file(e.path().string())) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> runs;
  for (const std::string& n : names) runs.push_back(testing_support::read_file(n));
  return runs;
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a failure the
// caller still gets the last run, or an empty string.
std::string printed(Office& o) {
  std::vector<std::string> runs = printed_runs(o);
  EXPECT_EQ(runs.size(), 1u) << "print runs";
  return runs.empty() ? std::string() : runs.back();
}

// A line feed shows as an escape and also breaks the line, so that printed rows stay readable.
// Backslashes are doubled to tell a printed one from an escape.
std::string visible(const std::string& bytes) {
  std::string out;
  // Unsigned, so that a byte such as 0xC9 comes out as \xc9 and is not widened as a negative
  // number.
  for (unsigned char ch : bytes) {
    switch (ch) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n\n"; break;
      case '\f': out += "\\f"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (ch < 32 || ch >= 127) {
          char b[8];
          std::snprintf(b, sizeof b, "\\x%02x", ch);
          out += b;
        } else {
          out.push_back(static_cast<char>(ch));
        }
    }
  }
  return out;
}

void expect_golden(const std::string& name, const std::string& bytes) {
  std::string path = std::string(GOLDEN_FOLDER) + "/reports/" + name;
  const char* update = std::getenv("BILLING_UPDATE_GOLDEN");
  // Only the value "1" rewrites the file, and then nothing is compared, so the test passes.
  if (update && std::string(update) == "1") {
    testing_support::write_file(path, bytes);
    return;
  }
  ASSERT_TRUE(testing_support::file_exists(path)) << path;
  std::string golden = testing_support::read_file(path);
  if (golden == bytes) return;
  // Finds the first byte that differs. If one text is the start of the other, this is the length
  // of the shorter one.
  std::size_t at = 0;
  while (at < golden.size() && at < bytes.size() && golden[at] == bytes[at]) ++at;
  // Shows up to 80 bytes before the difference for context. The start never lies beyond the end of
  // either text, as substr requires.
  std::size_t from = at < 80 ? 0 : at - 80;
  ADD_FAILURE() << name << " differs at byte " << at << " (golden " << golden.size() << " bytes, printed "
                << bytes.size() << ")\n--- golden from byte " << from << ":\n"
                << visible(golden.substr(from, 200)) << "\n--- printed:\n"
                << visible(bytes.substr(from, 200));
}

void start_office_over(Office& o, dos::Platform& platform) {
  o.platform.set_date(1995, 6, 20);
  // The new App is built before the old one is destroyed. It works on the same kit and folder, so
  // queued keys and data files carry over.
  o.app = std::make_unique<billing::App>(platform, o.kit, o.folder.path());
  ASSERT_EQ(o.start(), -1);
}

// A const pointer would be private to this source; the extern declaration in the header, included
// first, makes it visible to the tests.
const char* const kSampleHeading =
    "\n\r\n\n\r                               Greenway Lawn Care\r\n"
    "                                  12 Elm Street\r\n"
    "                            Springfield, Ohio  45501\r\n"
    "                                 (937) 555-0142\r\n";

// Each row is searched by itself, so a text broken over two rows is not found.
bool was_shown(Office& o, const std::string& text) {
  if (o.terminal.shows(text)) return true;
  for (const screen::Cells& shot : o.terminal.snapshots)
    for (const auto& row : shot) {
      std::string line;
      for (const auto& cell : row) line.push_back(static_cast<char>(cell.ch));
      if (line.find(text) != std::string::npos) return true;
    }
  return false;
}

void choose_row(Office& o, int row) {
  // Counts from the first row, where the list is expected to open: row 3 is Down, Down, Enter.
  for (int i = 1; i < row; ++i) o.terminal.key(screen::kDown);
  o.terminal.key(screen::kEnter);
}

}  // namespace report_testing
