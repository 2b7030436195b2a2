// tallowby import customers: a sheet with faults imports nothing; a sound
// one is appended whole and the billing program finds its customers by
// letter; stopped anywhere, the customer file is as it was or holds every
// new customer; it refuses a customer file it would spoil or that a
// billing program is at work on.
#include <gtest/gtest.h>

#include <functional>

#include "customers/lookup.h"
#include "data_office.h"
#include "datatools/csv.h"
#include "datatools/import.h"
#include "frame/app.h"
#include "screen/keys.h"
#include "support/fault_platform.h"

namespace datatools {
namespace {

namespace fs = std::filesystem;
using datatools_testing::DataOffice;
using datatools_testing::run_command;
using datatools_testing::tree;
using testing_support::FaultPlatform;
using testing_support::read_file;
using testing_support::write_file;

const char* const kSheet =
    "Name,Sort Name,Active,City,Monthly Charge\r\n"
    "Zo\xC3\xAB Zimmer,,y,Xenia,25\r\n"
    "Yuri Young,young yuri,N,Troy,\"1,200.50\"\r\n";

// Three bad rows follow the two sound ones. Each fault is told with its own line, not just the
// first one met, and the sound rows are held back too.
TEST(ImportCommand, ASheetWithFaultsImportsNothingAndNamesEachLine) {
  DataOffice o;
  const std::string sheet = o.root / "sheet.csv";
  write_file(sheet, std::string(kSheet) + "Al Adams,,maybe,,\r\n,,Y,Troy,5\r\nBo Bell,,Y,,12.345\r\n");
  auto before = tree(o.program);
  EXPECT_EQ(o.run("import", {"customers", sheet}), kExitFailed);
  EXPECT_EQ(o.err.str(), sheet + ": line 4, active: is \"maybe\"; it must be Y or N\n" + sheet +
                             ": line 5, name: is empty; a customer needs a name\n" + sheet +
                             ": line 6, monthly charge: \"12.345\" is not an amount; write it as 25 or 1,234.50\n"
                             "tallowby import: 3 faults in " + sheet +
                             "; nothing was imported. Mend the lines named and import again.\n");
  EXPECT_EQ(tree(o.program), before);
}

TEST(ImportCommand, TheBillingProgramFindsTheNewCustomersByLetter) {
  testing_support::Office o;
  o.platform.set_date(1995, 6, 14);
  // Serves only as a source of files: its customer file, index and INDXSRTD are copied into the
  // office that the billing program will run in.
  DataOffice old;  // its customers, with the index of them
  fs::create_directories(o.data(""));
  write_file(o.data("CUSTOMER.DAT"), old.file("CUSTOMER.DAT"));
  write_file(o.data("CUSTINDX.DAT"), old.file("CUSTINDX.DAT"));
  write_file(o.file("INDXSRTD"), read_file(old.program + "/INDXSRTD"));
  write_file(o.file("sheet.csv"), kSheet);

  std::ostringstream out, err;
  // This office is no DataOffice with a run of its own, so the command gets a context built by
  // hand, on the same platform and folder that the billing program uses afterwards.
  ToolContext c{o.platform, o.folder.path(), out, err, false};
  ASSERT_EQ(run_command(c, "import", {"customers", o.file("sheet.csv")}), kExitDone) << err.str();
  EXPECT_EQ(out.str(), "Imported 2 customers from " + o.file("sheet.csv") +
                           " as numbers 3 to 4; the index was rebuilt (5 customers).\n");

  ASSERT_EQ(o.start(), -1);
  // Zoë came without a sort name and is found under the z of her name. Yuri's sort name is in
  // small letters and is found by a capital Y. The d finds customer 0, so the rebuilt index still
  // holds the old customers.
  struct Case {
    int letter;
    std::int32_t chosen;
  } cases[] = {{'z', 3}, {'Y', 4}, {'d', 0}};
  for (const Case& k : cases) {
    // The keys are queued before the call because the lookup reads them while it runs.
    for (int key : {screen::kDown, k.letter, screen::kEsc, screen::kEnter}) o.terminal.key(key);
    EXPECT_EQ(billing::lookup_customer(*o.app, 0), k.chosen) << static_cast<char>(k.letter);
  }
  std::vector<billing::BrowseEntry> list;
  ASSERT_EQ(billing::build_browse_list(*o.app, 'z', list), 0);
  ASSERT_EQ(list.size(), 1u);
  // The sheet's UTF-8 ë is stored as the single DOS byte 0x89, which is what the billing program
  // reads.
  EXPECT_EQ(list[0].name, "Zo\x89 Zimmer");
}

// Imports the same sheet over and over, with the fault one step later each time, first as a
// failing call and then as a crash. Whatever the step, the customer file must equal the old one or
// the one that an undisturbed import wrote.
TEST(ImportCommand, StoppedAnywhereTheCustomerFileIsOldOrHoldsEveryNewCustomer) {
  std::string sheet_text = kSheet;
  for (int i = 0; i < 40; ++i) sheet_text += "Customer " + std::to_string(i) + ",,Y,Dayton,30\r\n";
  // The twin starts from the same office and is imported without faults; its customer file is the
  // only new state accepted below.
  DataOffice twin;
  write_file(twin.root / "sheet.csv", sheet_text);
  ASSERT_EQ(twin.run("import", {"customers", twin.root / "sheet.csv"}), kExitDone) << twin.err.str();
  const std::string imported = twin.file("CUSTOMER.DAT");

  for (FaultPlatform::Mode mode : {FaultPlatform::Mode::kFail, FaultPlatform::Mode::kCrash}) {
    for (int n = 1;; ++n) {
      // A new office for each step, so that nothing left by the last stop can help or hinder this
      // one.
      DataOffice o;
      const std::string sheet = o.root / "sheet.csv";
      write_file(sheet, sheet_text);
      const std::string before = o.file("CUSTOMER.DAT");
      FaultPlatform faulty(o.platform);
      faulty.arm(mode, n);
      // Stays -1 when a crash is thrown, so the checks on a returned status are passed over and
      // only the file itself is judged.
      int status = -1;
      try {
        status = o.run("import", {"customers", sheet}, &faulty);
      } catch (const testing_support::Crash&) {
      }
      const std::string after = o.file("CUSTOMER.DAT");
      EXPECT_TRUE(after == before || after == imported) << "step " << n;
      if (status == kExitDone) {
        EXPECT_EQ(after, imported) << n;
      }
      // A crash leaves no words to check, but a failure that returns must tell the truth. If the
      // customers are in and only the index failed, it says both; otherwise it says that nothing
      // was imported.
      if (mode == FaultPlatform::Mode::kFail && status == kExitFailed) {
        // Told as it is: nothing imported, or imported without the index.
        bool said_imported = o.out.str().find("Imported 42 customers") != std::string::npos;
        EXPECT_EQ(said_imported, after == imported) << n << o.out.str() << o.err.str();
        if (said_imported) EXPECT_NE(o.err.str().find("the index could not be rebuilt"), std::string::npos) << o.err.str();
        else EXPECT_NE(o.err.str().find("Nothing was imported"), std::string::npos) << o.err.str();
      }
      // The fault did not go off, so n lies past the import's last step. That run must have
      // succeeded, and this mode is done.
      if (!faulty.fired()) {
        EXPECT_EQ(status, kExitDone);
        break;
      }
    }
  }
}

TEST(ImportCommand, NumbersNoCustomerPastTheLastTheFormTakes) {
  DataOffice o;
  // An office whose last customer is 999,997 (holes, so the disk needs no room for it).
  const std::string customers = o.data + "/CUSTOMER.DAT";
  const std::uintmax_t size = std::uintmax_t{999998} * sizeof(billing::CustomerRecord);
  fs::resize_file(customers, size);
  const std::string index = o.file("CUSTINDX.DAT");
  const std::string sheet = o.root / "sheet.csv";
  write_file(sheet, std::string(kSheet) + "Xu Xiong,,Y,Troy,5\r\n");
  // The records in the holes are zeros and have no mark either, yet the lack of room is what gets
  // told.
  EXPECT_EQ(o.run("import", {"customers", sheet}), kExitFailed);
  EXPECT_EQ(o.err.str(), sheet + ": line 4: would be customer 1000000: customers are numbered up to 999999, so the "
                                 "office has room for 2 more\n"
                                 "tallowby import: 1 fault in " + sheet +
                             "; nothing was imported. Mend the lines named and import again.\n");
  // Checks the size and not the bytes, which would mean reading the whole stretched file into
  // memory.
  EXPECT_EQ(fs::file_size(customers), size);
  EXPECT_EQ(o.file("CUSTINDX.DAT"), index);
  EXPECT_FALSE(fs::exists(customers + ".new"));
}

// Each case changes a sound office in one way and gives the full text expected. The dry run is the
// one that succeeds, and it too must leave the folder untouched.
TEST(ImportCommand, RefusesWhatItWouldSpoilAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void(DataOffice&)> spoil;
    std::vector<std::string> args;  // after "customers FILE"
    int status;
    std::string said;
  } cases[] = {
      {"a dry run", [](DataOffice&) {}, {"--dry-run"}, kExitDone,
       "All 2 customers of SHEET may be imported; nothing was written (--dry-run).\n"},
      {"a customer file with a torn tail",
       [](DataOffice& o) { write_file(o.data + "/CUSTOMER.DAT", o.file("CUSTOMER.DAT") + "torn"); }, {}, kExitFailed,
       "tallowby import: $DATA/CUSTOMER.DAT ends in a torn tail, which adding customers would drop. Run tallowby "
       "check --repair first: it keeps the tail beside the file. Nothing was imported.\n"},
      {"a customer record without its mark",
       [](DataOffice& o) {
         std::string b = o.file("CUSTOMER.DAT");
         // This byte is the record mark of customer 0. With it zeroed, the billing program would
         // stop reading there and never reach customers added at the end.
         b[434] = 0;
         write_file(o.data + "/CUSTOMER.DAT", b);
       },
       {}, kExitFailed,
       "tallowby import: customer 0 of $DATA/CUSTOMER.DAT lacks its record mark: the billing program reads no "
       "customer after it, so it would not see the new ones. Run tallowby check and have the record mended first. "
       "Nothing was imported.\n"},
      {"ledgers of a customer the customer file no longer has, at the number the first would get",
       [](DataOffice& o) {
         // The office has customers 0 to 2, so number 3 is free in the customer file but not among
         // the ledgers. Both kinds of ledger count, and the message names both files.
         o.write_ledger("000003.CUR", {testing_support::entry("06/01/95", "Lawn Care for June", 2500, 0, 2500)});
         o.write_ledger("95000003.HIS", {testing_support::entry("05/01/95", "Lawn Care for May", 2500, 0, 2500)});
       },
       {}, kExitFailed,
       "tallowby import: the data folder still holds ledgers of customer number 3 ($DATA/95000003.HIS, "
       "$DATA/000003.CUR), which the customer file no longer has: the new customers would get the numbers 3 to 4 "
       "and take over those balances and histories. Put CUSTOMER.DAT back from a backup, or move those ledgers out "
       "of the data folder first. Nothing was imported.\n"},
      {"... at the number the second would get, a dry run",
       [](DataOffice& o) {
         // Only the second new number is taken here, so a check of the first alone would let it
         // through. A dry run has to refuse as well, or it would promise an import that then
         // fails.
         o.write_ledger("000004.CUR", {testing_support::entry("06/01/95", "Lawn Care for June", 2500, 0, 2500)});
       },
       {"--dry-run"}, kExitFailed,
       "tallowby import: the data folder still holds ledgers of customer number 4 ($DATA/000004.CUR), which the "
       "customer file no longer has: the new customers would get the numbers 3 to 4 and take over those balances "
       "and histories. Put CUSTOMER.DAT back from a backup, or move those ledgers out of the data folder first. "
       "Nothing was imported.\n"},
  };
  for (const Case& c : cases) {
    DataOffice o;
    const std::string sheet = o.root / "sheet.csv";
    write_file(sheet, kSheet);
    c.spoil(o);
    // Taken after the spoiling, so the comparison shows what the import changed and not what the
    // case did.
    auto before = tree(o.program);
    std::vector<std::string> args = {"customers", sheet};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(o.run("import", args), c.status) << c.what;
    std::string said = c.said;
    // The sheet's path differs from run to run, so it is filled in here; $DATA is compared as it
    // stands.
    if (std::size_t at = said.find("SHEET"); at != std::string::npos) said.replace(at, 5, sheet);
    // Both streams are joined, so a stray word on either one fails the case.
    EXPECT_EQ(o.out.str() + o.err.str(), said) << c.what;
    EXPECT_EQ(tree(o.program), before) << c.what;
  }

  DataOffice o;
  write_file(o.root / "sheet.csv", kSheet);
  // Must stay in scope until the import has run, as it stands for the billing program at work on
  // the folder.
  auto held = testing_support::hold_data_folder(o.platform, o.program);
  auto before = tree(o.program);
  EXPECT_EQ(o.run("import", {"customers", o.root / "sheet.csv"}), kExitFailed);
  EXPECT_NE(o.err.str().find("A billing program is at work on the data folder"), std::string::npos) << o.err.str();
  EXPECT_EQ(tree(o.program), before);
}

// The sheet has no street or ZIP column, so the rows match customers 3 and 4 by name with both
// other fields empty. Leaving out duplicates is no failure: the command ends as done even when
// nobody is added.
TEST(ImportCommand, ASecondImportOfOneFileAddsNobody) {
  DataOffice o;
  const std::string sheet = o.root / "sheet.csv";
  write_file(sheet, kSheet);
  ASSERT_EQ(o.run("import", {"customers", sheet}), kExitDone) << o.err.str();
  const std::string once = o.file("CUSTOMER.DAT");
  ASSERT_EQ(o.run("import", {"customers", sheet}), kExitDone) << o.err.str();
  EXPECT_EQ(o.out.str(), sheet + " holds no new customers: 2 likely duplicates left out (--allow-duplicates imports "
                                 "them); nothing was imported.\n");
  EXPECT_EQ(o.err.str(), sheet + ": line 2: has the name, street and ZIP of customer 3: likely the same customer, left out\n" +
                             sheet + ": line 3: has the name, street and ZIP of customer 4: likely the same customer, left out\n");
  EXPECT_EQ(o.file("CUSTOMER.DAT"), once);

  // One new row among them is added alone; --allow-duplicates takes them all.
  write_file(sheet, std::string(kSheet) + "Xu Xiong,,Y,Troy,5\r\n");
  // The dry run comes first and writes nothing, so Xu Xiong is still new to the import after it.
  // That one takes all three rows, the two known ones again, and has no duplicates to tell of.
  ASSERT_EQ(o.run("import", {"customers", sheet, "--dry-run"}), kExitDone) << o.err.str();
  EXPECT_EQ(o.out.str(), "1 customer of " + sheet + " may be imported; 2 likely duplicates left out "
                         "(--allow-duplicates imports them); nothing was written (--dry-run).\n");
  ASSERT_EQ(o.run("import", {"customers", sheet, "--allow-duplicates"}), kExitDone) << o.err.str();
  EXPECT_EQ(o.err.str(), "");
  EXPECT_NE(o.out.str().find("Imported 3 customers"), std::string::npos) << o.out.str();
}

TEST(ImportCommand, MakesTheDataFolderOfANewOfficeAndSaysWhatItTookForGranted) {
  DataOffice o;
  fs::remove_all(o.data);
  const std::string sheet = o.root / "sheet.csv";
  // No active column; a ZIP that a spreadsheet took for a number, in an office of US ZIPs.
  write_file(sheet, "Customer Name;Zip Code;Monthly Charge ($)\r\nZo\xC3\xAB Zimmer;2134;$42.50\r\n");
  ASSERT_EQ(o.run("import", {"customers", sheet, "--dry-run"}), kExitDone) << o.err.str();
  // A dry run must not even make the folder; the real import makes it and numbers from 0.
  EXPECT_FALSE(fs::exists(o.data));
  ASSERT_EQ(o.run("import", {"customers", sheet}), kExitDone) << o.err.str();
  EXPECT_EQ(o.out.str(), "Imported 1 customer from " + sheet +
                             " as number 0, all active (the sheet has no active column); the index was rebuilt "
                             "(1 customer).\n");
  // The short ZIP is a warning and not a fault: the customer is imported with 2134 as the sheet
  // has it, and the 0 is only suggested.
  EXPECT_EQ(o.err.str(), sheet + ": line 2, zip: is \"2134\", 4 digits where a US ZIP has 5: was it 02134 before a "
                                 "spreadsheet took it for a number?\n");
  EXPECT_EQ(o.run("check", {}), kExitDone) << o.out.str() << o.err.str();
  ASSERT_EQ(o.run("export", {"--customers"}), kExitDone);
  // The empty sort name column was filled from the name, and the start date is the day on the
  // office's clock.
  EXPECT_NE(o.out.str().find("0,Zo\xC3\xAB Zimmer,Zo\xC3\xAB Zimmer,Y,,,,2134,,,,42.50,,1995-06-14,"), std::string::npos)
      << o.out.str();
}

TEST(ImportCommand, AWorkbookExportedImportsAsItWas) {
  DataOffice from;
  from.customers[0].monthly_charge = 123456;
  dos::set_slot(from.customers[0].zip, "02134");
  dos::set_slot(from.customers[0].street1, "=1+2 Elm");  // no formula in a workbook: a text
  dos::set_slot(from.customers[0].street2, "Apt 4");
  dos::set_slot(from.customers[1].phone, "5550142");
  dos::set_slot(from.customers[2].comment1, "Gate code 12");
  dos::set_slot(from.customers[2].comment3, "Dog");
  from.write_customers();
  const std::string book = from.root / "customers.xlsx";
  ASSERT_EQ(from.run("export", {"--customers", "--xlsx", "-o", book}), kExitDone) << from.err.str();

  DataOffice to;
  // With no customers there, the import numbers from 0 again, so the number column can be compared
  // too.
  fs::remove_all(to.data);
  ASSERT_EQ(to.run("import", {"customers", book}), kExitDone) << to.err.str();
  // No warning either: 02134 came through the workbook with its 0, so there is no short ZIP to ask
  // about.
  EXPECT_EQ(to.err.str(), "");
  ASSERT_EQ(to.run("export", {"--customers"}), kExitDone);
  const std::string imported = to.out.str();
  ASSERT_EQ(from.run("export", {"--customers"}), kExitDone);
  // Field for field but the dates, which the import sets to today.
  auto without_dates = [](const std::string& csv) {
    CsvResult rows = parse_csv(csv);
    // Keeps columns 0 to 12, number to comments. The two dates are columns 13 and 14, and the
    // e-mail in column 15 is cut off with them.
    for (CsvRow& r : rows.rows) r.fields.resize(13);
    // Drops the heading row. With no row after it the rows are returned as they are, which keeps
    // begin() + 1 from passing the end of an empty list.
    return rows.rows.size() > 1 ? std::vector<CsvRow>(rows.rows.begin() + 1, rows.rows.end()) : rows.rows;
  };
  std::vector<CsvRow> got = without_dates(imported), want = without_dates(from.out.str());
  // Has to stop the test on a mismatch, since the loop uses the one length to index both lists.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].fields, want[i].fields) << i;
}

}  // namespace
}  // namespace datatools
