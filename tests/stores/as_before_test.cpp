// The stores do to the files what the code they will replace does: each
// operation run both ways from the same bytes gives the same bytes and the
// same outcome. Goes when the callers have moved over to the stores.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "customers/customer_file.h"
#include "customers/index_file.h"
#include "frame/app.h"
#include "frame/config.h"
#include "ledgers/ledger_file.h"
#include "stores/config_store.h"
#include "stores/customer_store.h"
#include "stores/ledger_store.h"
#include "stores/office_paths.h"
#include "store_rig.h"
#include "support/fixture.h"

namespace {

using namespace billing;
using store_tests::bytes_of;
using store_tests::customer;
using testing_support::entry;
using testing_support::Office;
using testing_support::read_file;
using testing_support::write_file;

// EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void and this
// one hands back the app.
App& opened(Office& o) {
  EXPECT_EQ(load_config(*o.app), 1);
  prepare_directories(*o.app);
  return *o.app;
}

// The path a store opens for a ledger: as spelled, else where the finder finds it.
std::string opened_path(const OfficePaths& paths, const std::string& spelled) {
  return testing_support::file_exists(spelled) ? spelled : paths.finder()(spelled);
}

TEST(StoresAsBefore, PathsOfEveryDataFolderForm) {
  // The forms differ in the closing backslash, in letter case, in whether a drive is named, and in
  // being a bare root or empty, since each may be joined to a file name in its own way.
  const char* data_dirs[] = {"C:\\$DATA\\", "c:\\$data\\", "C:\\$DATA", "D:\\BILL\\", "C:\\", "", "$DATA\\"};
  for (const char* data_dir : data_dirs) {
    for (bool lower_case_files : {false, true}) {
      SCOPED_TRACE(std::string(data_dir) + (lower_case_files ? " (files in small letters)" : ""));
      Office o;
      if (lower_case_files) {
        dos::Drives drives(o.platform, o.folder.path());
        drives.set_program_dir("C:\\");
        // The name is joined straight to the folder as spelled, with no backslash put in:
        // "C:\$DATA" gives "C:\$DATAcustomer.dat", a file beside the folder and not in it.
        for (const char* name : {"customer.dat", "custindx.dat", "invocnum.dat", "000123.cur", "95000123.his"})
          write_file(drives.native(data_dir + std::string(name)), "");
        // A fresh program, whose lookups have listed no folder before the files were there.
        o.restart();
      }
      App& app = opened(o);
      // The folder is set after loading, so the loaded value cannot overwrite it, and before
      // derive_config_values, so the app's paths follow it. OfficePaths is built last, from the
      // same changed record.
      dos::set_slot(app.config.record.data_dir, data_dir);
      derive_config_values(app);
      const OfficePaths paths(app.drives, app.config.record);
      EXPECT_EQ(paths.customer_file(), app.path(app.config.customer_file_path));
      EXPECT_EQ(paths.index_file(), app.path(app.config.index_file_path));
      EXPECT_EQ(paths.invoice_counter_file(), app.path(app.config.invoice_number_path));
      EXPECT_EQ(paths.sorted_index_file(), app.path(kSortedIndexName));
      EXPECT_EQ(opened_path(paths, paths.current_ledger(123)), app.path(current_ledger_path(app, 123)));
      EXPECT_EQ(opened_path(paths, paths.history_ledger("95", 123)), app.path(history_ledger_path(app, "95", 123)));
      // The test puts down no ledger for customer 5, so this compares the paths of a ledger still
      // to be created, where the lookup finds nothing.
      EXPECT_EQ(opened_path(paths, paths.current_ledger(5)), app.path(current_ledger_path(app, 5)));
    }
  }
}

// What a read tells: a record, the end of a walk, or an error.
enum class Read { kRecord, kEnd, kError };

TEST(StoresAsBefore, CustomerReadsAndWrites) {
  // Three whole records, the middle one without its mark, then 100 bytes that are too few for a
  // fourth.
  const std::string start = bytes_of(customer("Ann Adams")) + bytes_of(customer("Bob Brown", false)) +
                            bytes_of(customer("Cy Clark")) + std::string(100, 'x');
  Office o;
  App& app = opened(o);
  const std::string path = app.path(app.config.customer_file_path);
  write_file(path, start);

  ASSERT_EQ(open_customer_file(app), 0);
  CustomerFile store(app.platform, path);
  ASSERT_TRUE(store.open().ok());
  EXPECT_EQ(store.highest(), app.customers.highest_customer);
  // Covers a number before the first (-1), good records (0 and 2), the unmarked one (1), the torn
  // tail (3) and a place wholly past the end (4).
  for (std::int32_t n = -1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    app.customers.current_customer = n;
    Read before = read_customer(app) == 0 ? Read::kRecord : customer_walk_ended(app) ? Read::kEnd : Read::kError;
    CustomerRecord r;
    dos::Status s = store.read(n, r);
    // The store tells a missing record from an unmarked one, but both end a walk in the old code,
    // so the two codes fold into kEnd. Record 1 gives corruption and record 3 not found, and both
    // count as the end.
    Read now = s.ok() ? Read::kRecord : s.is_not_found() || s.is_corruption() ? Read::kEnd : Read::kError;
    EXPECT_EQ(now, before);
    if (s.ok()) {
      EXPECT_EQ(bytes_of(r), bytes_of(app.customers.record));
    }
  }
  // Both sides let go of the file here, because the cases below write it afresh and open it again.
  close_customer_file(app);
  store.close();

  // Each write from the same bytes both ways.
  struct Case {
    const char* name;
    // Both functions tell whether the write went through. A case may fail, as long as it fails
    // both ways.
    std::function<bool(App&)> before;
    std::function<bool(CustomerFile&)> now;
  };
  // Dan comes without a record mark, so the compared bytes also show whether each operation sets
  // the mark or writes the record as given.
  const CustomerRecord dan = customer("Dan Dunn", false);
  const Case cases[] = {
      {"replace 1",
       [&](App& a) {
         a.customers.current_customer = 1;
         a.customers.record = dan;
         return write_customer(a) == 0;
       },
       [&](CustomerFile& f) { return f.replace(1, dan).ok(); }},
      {"replace one past the last",
       [&](App& a) {
         a.customers.current_customer = 3;
         a.customers.record = dan;
         return write_customer(a) == 0;
       },
       [&](CustomerFile& f) { return f.replace(3, dan).ok(); }},
      {"replace two past the last",
       [&](App& a) {
         // The last whole record is 2, so 3 extends the file while 4 would leave a gap. The store
         // refuses 4, and the file is still compared afterwards.
         a.customers.current_customer = 4;
         a.customers.record = dan;
         return write_customer(a) == 0;
       },
       [&](CustomerFile& f) { return f.replace(4, dan).ok(); }},
      {"append", [&](App& a) { return append_customer(a, dan) == 0; },
       [&](CustomerFile& f) { return f.append(dan).ok(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, start);
    ASSERT_EQ(open_customer_file(app), 0);
    bool done_before = c.before(app);
    close_customer_file(app);
    const std::string bytes_before = read_file(path);

    write_file(path, start);
    CustomerFile file(app.platform, path);
    ASSERT_TRUE(file.open().ok());
    EXPECT_EQ(c.now(file), done_before);
    // Read while the store is still open: its change must be in the file by the time replace or
    // append returns, without waiting for a close.
    EXPECT_EQ(read_file(path), bytes_before);
  }
}

TEST(StoresAsBefore, LedgerBalancesAndAppends) {
  const LedgerEntry charge = entry("03/14/95", "Lawn Care for March", 2500, 0, 2500);
  // Carries on from the charge: 2500 less 3000 leaves -500, so the two entries differ in balance
  // and in sign.
  const LedgerEntry credit = entry("03/14/95", "Refund", 0, 3000, -500);
  const std::string two = bytes_of(charge) + bytes_of(credit);
  struct Case {
    const char* name;
    // Tells a missing ledger from an empty one, as bytes is empty for both.
    bool present;
    std::string bytes;
  };
  const Case cases[] = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"61 bytes", true, std::string(61, 'x')},
      {"two entries and a torn tail", true, two + std::string(10, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Office o;
    App& app = opened(o);
    const std::string dos_path = current_ledger_path(app, 123);
    const std::string path = app.path(dos_path);
    auto reset = [&] {
      // Removed first, so that the missing case starts without a file again after an append has
      // created one.
      std::remove(path.c_str());
      if (c.present) write_file(path, c.bytes);
    };
    reset();
    // Both start at 7, a value no entry holds, so a balance set by one side and left alone by the
    // other shows up.
    std::int32_t old_balance = 7, new_balance = 7;
    bool old_read = read_last_balance(app, dos_path, old_balance);
    dos::Status s = Ledger(app.platform, path).last_balance(new_balance);
    // The old function has only a bool to answer with, so the store's not found is counted with
    // its successes here.
    EXPECT_EQ(s.ok() || s.is_not_found(), old_read);
    EXPECT_EQ(new_balance, old_balance);

    // Durable or not, the bytes must be the same. The ledger is reset before each append so that
    // neither builds on the other's entry.
    for (bool durable : {false, true}) {
      reset();
      ASSERT_TRUE(append_ledger_entry(app, dos_path, charge, durable));
      const std::string bytes_before = read_file(path);
      reset();
      Ledger ledger(app.platform, path);
      ASSERT_TRUE(ledger.append(charge, durable).ok());
      // Closed, and the close checked, before the bytes are read, so that a failure there is not
      // taken for a difference in content.
      ASSERT_TRUE(ledger.close().ok());
      EXPECT_EQ(read_file(path), bytes_before);
    }
  }
}

TEST(StoresAsBefore, ConfigurationRead) {
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, sizeof(ConfigRecord), sizeof(ConfigRecord) + 50}) {
    SCOPED_TRACE(size);
    Office o;
    std::string bytes = testing_support::config_bytes(testing_support::sample_config());
    // Cuts the sample to size or pads it with 0x55. The padding after a full record must not find
    // its way into what either side reads.
    bytes.resize(size, '\x55');
    write_file(o.file("billing.ini"), bytes);
    ASSERT_EQ(load_config(*o.app), 1);
    ConfigRecord r{};
    ASSERT_TRUE(read_config(o.app->platform, o.app->path("billing.ini"), r).ok());
    // The whole record is compared, so for the 0 and 100 byte files the part that the file does
    // not fill must agree as well.
    EXPECT_EQ(bytes_of(r), bytes_of(o.app->config.record));
  }
}

}  // namespace
