/*
 * Checks the customer file and the configuration record down to their bytes. Customer records are
 * 512 bytes each, numbered from 0, and carry a mark that reading checks and writing sets. The
 * fixture starts an Office; its tests write CUSTOMER.DAT directly, open it through the
 * application, then read, append or replace records. The remaining tests need no Office and work
 * on records in memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "customers/customer_file.h"
#include "dos/text_slot.h"
#include "support/fixture.h"

using namespace testing_support;

namespace {

billing::CustomerRecord customer(const char* name) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, name);
  r.record_mark = billing::kRecordMark;
  return r;
}

// Copies the record's memory as it stands, so CustomerRecord must be exactly 512 bytes; the
// explicit length keeps the zero bytes inside it.
std::string bytes_of(const billing::CustomerRecord& r) { return std::string(reinterpret_cast<const char*>(&r), 512); }

struct CustomerFileTest : ::testing::Test {
  Office o;
  // A fatal failure here makes the test framework skip the test body, so app() is not used on an
  // Office that failed to start.
  void SetUp() override { ASSERT_EQ(o.start(), -1); }
  billing::App& app() { return *o.app; }
};

TEST_F(CustomerFileTest, RecordsAreReadByNumberUntilATornTailOrABadMark) {
  billing::CustomerRecord bad = customer("Unmarked");
  // The right mark with its two bytes swapped.
  bad.record_mark = 0x3412;
  write_file(o.data("CUSTOMER.DAT"),
             bytes_of(customer("Ann")) + bytes_of(customer("Bob")) + bytes_of(bad) + bytes_of(customer("Dan")) +
                 std::string(6, 'x'));
  billing::CustomerFile file = billing::office_customer_file(app());
  ASSERT_TRUE(billing::open_customers(app(), file).ok());
  // Four whole records give 3 as the highest number: the badly marked one counts, the six-byte
  // tail does not.
  EXPECT_EQ(app().customers.highest_customer, 3);
  // 0: read; 20: cannot be read, the end of a walk.
  struct Case {
    int number, result;
    const char* name;
  } cases[] = {{0, 0, "Ann"}, {1, 0, "Bob"}, {2, 20, nullptr}, {3, 0, "Dan"}, {4, 20, nullptr}, {-1, 20, nullptr}};
  for (const Case& c : cases) {
    app().customers.current_customer = c.number;
    dos::Status s = file.read(app().customers.current_customer, app().customers.record);
    EXPECT_EQ(s.ok() ? 0 : 20, c.result) << c.number;
    if (!s.ok()) {
      // A bad mark, a number past the end and a negative number all end a walk, yet record 3 can
      // still be read directly after record 2 fails.
      EXPECT_TRUE(billing::CustomerFile::ends_walk(s)) << c.number;
    }
    if (c.name) {
      EXPECT_STREQ(app().customers.record.name, c.name);
    }
  }
}

TEST_F(CustomerFileTest, WritesSetTheMarkAndAppendsSkipATornTail) {
  write_file(o.data("CUSTOMER.DAT"), bytes_of(customer("Ann")) + bytes_of(customer("Bob")) + std::string(6, 'x'));
  billing::CustomerFile file = billing::office_customer_file(app());
  ASSERT_TRUE(billing::open_customers(app(), file).ok());
  EXPECT_EQ(app().customers.highest_customer, 1);
  billing::CustomerRecord c = customer("Cy");
  // Cleared here and again before the replace, so a mark found in the file must come from the
  // write.
  c.record_mark = 0;
  ASSERT_TRUE(file.append(c).ok());
  app().customers.current_customer = 0;
  app().customers.record = customer("Ann Two");
  app().customers.record.record_mark = 0;
  ASSERT_TRUE(file.replace(app().customers.current_customer, app().customers.record).ok());
  file.close();
  std::string bytes = read_file(o.data("CUSTOMER.DAT"));
  // The new record starts at byte 1024, over the six stray bytes; appended after them, the file
  // would be 1542 bytes long.
  ASSERT_EQ(bytes.size(), 3u * 512);
  EXPECT_EQ(bytes.substr(434, 2), "\x34\x12");
  EXPECT_EQ(bytes.substr(0, 8), std::string("Ann Two\0", 8));
  EXPECT_EQ(bytes.substr(1024, 3), std::string("Cy\0", 3));
}

TEST(CustomerFields, TrailingBlanksGoButActiveKeepsItsBlank) {
  billing::CustomerRecord r{};
  dos::set_slot(r.name, "Jones   ");
  // A single blank must survive in this field, although comment4 is trimmed to nothing.
  dos::set_slot(r.active, " ");
  dos::set_slot(r.maintainer, "Al ");
  dos::set_slot(r.comment4, "  ");
  billing::trim_customer_fields(r);
  EXPECT_STREQ(r.name, "Jones");
  EXPECT_STREQ(r.active, " ");
  EXPECT_STREQ(r.maintainer, "Al");
  EXPECT_STREQ(r.comment4, "");
}

// The offsets pin the layout: a field added, resized or padded would shift those after it, and
// existing configuration files would be misread.
TEST(ConfigRecord, TheFileIsTheRecordByteForByte) {
  billing::ConfigRecord r = sample_config();
  std::string b = config_bytes(r);
  ASSERT_EQ(b.size(), 376u);
  EXPECT_EQ(b.substr(0, 19), std::string("Greenway Lawn Care\0", 19));
  float rate;
  std::memcpy(&rate, b.data() + 216, 4);
  EXPECT_FLOAT_EQ(rate, 0.06f);
  EXPECT_EQ(b.substr(263, 10), std::string("C:\\$DATA\\\0", 10));
  EXPECT_EQ(b.substr(322, 5), std::string("LPT1\0", 5));
  EXPECT_EQ(b.substr(336, 22), std::string("Version 3.00 03/05/95\0", 22));
}

}  // namespace
