// Writes the seed corpora: small valid files of each kind, made from the
// program's own records, and a few with the breaks a real file gets (a torn
// tail, a missing mark). Run as make_seeds FOLDER; the files are kept in
// fuzzing/corpus/ and only need writing again when a record changes.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "customers/customer_file.h"
#include "datatools/zip_parts.h"
#include "customers/index_file.h"
#include "stores/index_lines.h"
#include "dos/text_slot.h"
#include "frame/config.h"
#include "ledgers/ledger_file.h"
#include "support/fuzz_office.h"
#include "support/ledger_entry.h"

namespace {

using testing_support::entry;

template <typename T>
std::string bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

void put(const std::filesystem::path& folder, const std::string& name, const std::string& content) {
  std::filesystem::create_directories(folder);
  fuzzing::write_file((folder / name).string(), content);
}

// The ledger seeds serve the ledger target and the bill run's.
void put_ledger(const std::filesystem::path& top, const std::string& name, const std::string& content) {
  put(top / "ledger", name, content);
  put(top / "bill_ledger", name, content);
}

billing::CustomerRecord customer(const std::string& name, const std::string& sort, const std::string& active,
                                 std::int32_t charge) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, name);
  dos::set_slot(r.sort_name, sort);
  dos::set_slot(r.active, active);
  dos::set_slot(r.street1, "4 Oak Lane");
  dos::set_slot(r.city, "Springfield");
  dos::set_slot(r.state, "OH");
  dos::set_slot(r.zip, "45501");
  dos::set_slot(r.phone, "(937) 555-0100");
  dos::set_slot(r.maintainer, "Bob");
  dos::set_slot(r.comment1, "Gate code 1234");
  dos::set_slot(r.start_date, "01/02/95");
  r.monthly_charge = charge;
  r.record_mark = billing::kRecordMark;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
    return 2;
  }
  const std::filesystem::path top = argv[1];

  // billing.ini
  billing::ConfigRecord good = fuzzing::sample_config();
  put(top / "billing_ini", "valid.ini", bytes(good));
  billing::ConfigRecord bad = good;
  dos::set_slot(bad.country_on_invoice, "X");
  dos::set_slot(bad.printer_port, "PRN");
  dos::set_slot(bad.data_dir, "");
  put(top / "billing_ini", "refused.ini", bytes(bad));
  put(top / "billing_ini", "short.ini", bytes(good).substr(0, 120));

  // CUSTOMER.DAT
  std::vector<billing::CustomerRecord> people = {customer("Ann Smith", "smith ann", "Y", 2500),
                                                 customer("Carl Jones", "jones carl", "N", 0),
                                                 customer("Dora Adams", "adams dora", "Y", 4000)};
  std::string file;
  for (const auto& r : people) file += bytes(r);
  put(top / "customer_dat", "three.dat", file);
  put(top / "customer_dat", "torn.dat", file.substr(0, 2 * 512 + 100));
  billing::CustomerRecord unmarked = people[1];
  unmarked.record_mark = 0;
  put(top / "customer_dat", "unmarked.dat", bytes(people[0]) + bytes(unmarked) + bytes(people[2]));

  // Ledgers
  std::vector<billing::LedgerEntry> ledger = {
      entry("12/01/95", "Balance carried forward from 1994", 0, 0, 1500),
      entry("12/02/95", "Lawn Care for December", 2500, 0, 4000),
      entry("12/05/95", "Fertiliser", 1000, 0, 5000, 'Y'),
      entry("12/05/95", billing::kTaxLineText, 60, 0, 5060),
      entry("12/09/95", "Payment", 0, 5060, 0)};
  std::string his;
  for (const auto& e : ledger) his += bytes(e);
  put_ledger(top, "five.his", his);
  std::string long_ledger;
  for (int i = 0; i < 12; ++i) long_ledger += bytes(entry("11/0" + std::to_string(i % 9 + 1) + "/95", "Charge", 1000, 0, 1000 * (i + 1)));
  put_ledger(top, "two_pages.cur", long_ledger);
  put_ledger(top, "torn.cur", his.substr(0, 3 * 62 + 20));
  // Three pages, the second beginning with the tax line of the first's last charge.
  std::string pages;
  std::int32_t due = 0;
  for (int i = 0; i < 24; ++i) {
    bool taxed = i == 9;
    due += 1000;
    pages += bytes(entry("10/15/95", taxed ? "Hedge trimming" : "Lawn Care", 1000, 0, due, taxed ? 'Y' : 'N'));
    if (taxed) {
      due += 60;
      pages += bytes(entry("10/15/95", billing::kTaxLineText, 60, 0, due));
    }
  }
  put_ledger(top, "three_pages.cur", pages);
  put_ledger(top, "too_large.cur",
      bytes(entry("12/01/95", "Balance carried forward from 1994", 2000000000, 0, 2000000000)) +
          bytes(entry("12/02/95", "Lawn Care for December", 2000000000, 0, -294967296, 'Y')));

  // CUSTINDX.DAT / INDXSRTD
  std::vector<billing::CustomerIndexEntry> index;
  for (std::size_t n = 0; n < people.size(); ++n)
    index.push_back(billing::make_index_entry(people[n], static_cast<std::int32_t>(n)));
  std::string unsorted;
  for (const auto& e : index) unsorted += bytes(e);
  put(top / "index", "CUSTINDX.DAT", unsorted);
  billing::sort_index_entries(index);
  std::string sorted;
  for (const auto& e : index) sorted += bytes(e);
  put(top / "index", "INDXSRTD", sorted);
  put(top / "index", "torn", sorted.substr(0, 76 + 30));
  // More names of one letter than the browse list holds.
  std::string crowded;
  for (int n = 0; n < 205; ++n) {
    char sort[32];
    std::snprintf(sort, sizeof sort, "smith %03d", n);
    crowded += bytes(billing::make_index_entry(customer("A Smith", sort, "Y", 2500), n));
  }
  put(top / "index", "crowded", crowded);

  // INVOCNUM.DAT: 12 bytes, " %09ld" and its terminator.
  put(top / "invocnum", "stored", std::string(" 000012345") + std::string(2, '\0'));
  put(top / "invocnum", "last", std::string(" 000099999") + std::string(2, '\0'));
  put(top / "invocnum", "typed", "10500\r\n");

  // MAIN.HLP
  const std::string help =
      "A small help file.\r\n"
      "%%\r\n"
      "1,0:1\r\n"
      "1,1:2\r\n"
      "1,2:3\r\n"
      "2,0:4\r\n"
      "3,1:\r\n"
      "%%\r\n"
      ".1\r\n"
      "Main menu\r\n"
      "Choose an entry. See @2[Customers] or @3[Bills].\r\n"
      "One @@ sign and 100%% sure.\r\n"
      ".2\r\n"
      "Customers\r\n"
      "Back to @1[the main menu].\r\n"
      "\tA tabbed line that is long enough to be broken at a blank before the edge of the screen.\r\n"
      ".3\r\n"
      "Bills\r\n"
      "@4[Period end] @1[Main] @2[Customers]\r\n"
      ".0\r\n"
      ".4\r\n"
      "Period end\r\n"
      "No links here.\r\n";
  put(top / "main_hlp", "small.hlp", help);
  // A message past the text limit of 1800 bytes, with links on many rows.
  std::string long_help = "%%\r\n1,0:1\r\n1,1:2\r\n7,1:2\r\n%%\r\n.1\r\nA long message\r\n";
  for (int line = 0; line < 40; ++line)
    long_help += "Line " + std::to_string(line) + " of the long message, with a link to @2[the next one] in it.\r\n";
  long_help += ".2\r\nThe next one\r\nBack to @1[the long message].\r\n";
  put(top / "main_hlp", "long.hlp", long_help);
  put(top / "main_hlp", "no_messages.hlp", "preamble\r\n%%\r\n1,0:1\r\n%%\r\n");
  // MONTHEND.JNL over the target's two customers (fuzz_monthend_jnl.cpp):
  // stopped while adding, after adding, and the other customer.
  put(top / "monthend_jnl", "adding", "A\n000123.CUR\n95000123.HIS\n310\n186\n");
  put(top / "monthend_jnl", "added", "B\n000123.CUR\n95000123.HIS\n310\n186\n");
  put(top / "monthend_jnl", "adding_other", "A\n000456.CUR\n95000456.HIS\n124\n124\n");
  // A batch of both customers, stopped while adding and after adding.
  put(top / "monthend_jnl", "adding_batch",
      "A\n000123.CUR\n95000123.HIS\n310\n186\n000456.CUR\n95000456.HIS\n124\n124\n");
  put(top / "monthend_jnl", "added_batch",
      "B\n000123.CUR\n95000123.HIS\n310\n186\n000456.CUR\n95000456.HIS\n124\n124\n");

  // Workbooks for the customer import, their parts stored unpacked so that
  // the fuzzer reaches their XML: shared strings and rich text, inline
  // strings, numbers and a ZIP as a number; and one without shared strings.
  using datatools_testing::sheet_xml;
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
      "<c r=\"D1\" t=\"inlineStr\"><is><t>Active</t></is></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\"><v>2134</v></c><c r=\"C2\"><v>42.5</v></c>"
      "<c r=\"D2\" t=\"inlineStr\"><is><t>Y</t></is></c></row>"
      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><r><t>Zo_x00EB_ </t></r><r><t>Zimmer</t></r></is></c>"
      "<c r=\"C4\" t=\"str\"><f>1+1</f><v>2</v></c><c r=\"D4\" t=\"str\"><v>N</v></c></row>";
  const std::string strings = datatools_testing::strings_xml(
      "<si><t>Customer Name</t></si><si><t>Zip Code</t></si><si><t>Monthly Charge ($)</t></si>"
      "<si><r><rPr><b/></rPr><t>Ann</t></r><r><t xml:space=\"preserve\"> Lee</t></r><rPh><t>x</t></rPh></si>");
  put(top / "xlsx", "customers.xlsx", datatools_testing::zip_of(datatools_testing::workbook_parts(sheet_xml(rows), strings), false));
  datatools_testing::Parts inline_only = datatools_testing::workbook_parts(
      sheet_xml("<row r=\"1\"><c t=\"inlineStr\"><is><t>name</t></is></c></row>"
                "<row r=\"2\"><c t=\"inlineStr\"><is><t>Bo Bell</t></is></c></row>"),
      "");
  inline_only.pop_back();
  put(top / "xlsx", "inline.xlsx", datatools_testing::zip_of(inline_only, false));
  return 0;
}
