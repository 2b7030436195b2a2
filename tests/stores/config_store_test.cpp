/*
 * Checks that a configuration record goes to disk and comes back unchanged, and that a read tells
 * apart the ways a file can fall short. Each test puts its own files in a rig and calls
 * read_config or write_config through the rig's fault platform, which can be armed to fail a
 * chosen read or open. The status says whether the read worked, while ConfigFound says how far it
 * got: opened, writable, whole. A short file still reads as ok, so a caller who cares must look at
 * whole.
 */
#include "stores/config_store.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "store_rig.h"

namespace {

using billing::ConfigRecord;
using store_tests::bytes_of;
using testing_support::FaultPlatform;

ConfigRecord sample() {
  ConfigRecord r{};
  dos::set_slot(r.business_name, "Greenway Lawn Care");
  dos::set_slot(r.data_dir, "C:\\DATA\\");
  r.sales_tax_rate = 0.06f;
  // Counts up from 0xA0, so reserved bytes that are dropped, cleared or shifted on the way show in
  // a byte comparison.
  for (std::size_t i = 0; i < sizeof r.reserved1; ++i) r.reserved1[i] = static_cast<unsigned char>(0xA0 + i);
  return r;
}

TEST(ConfigFile, WrittenAndReadBackByteForByte) {
  store_tests::Rig rig;
  const ConfigRecord r = sample();
  ASSERT_TRUE(billing::write_config(rig.faults, rig.path("billing.ini"), r).ok());
  EXPECT_EQ(rig.get("billing.ini"), bytes_of(r));
  EXPECT_FALSE(rig.has("billing.ini.new"));
  ConfigRecord back{};
  ASSERT_TRUE(billing::read_config(rig.faults, rig.path("billing.ini"), back).ok());
  EXPECT_EQ(bytes_of(back), bytes_of(r));
}

TEST(ConfigFile, AShortFileIsReadWithTheRestZero) {
  store_tests::Rig rig;
  rig.put("billing.ini", bytes_of(sample()).substr(0, 100));
  // Starts out filled, so that old values left after byte 100 would show. Only a read that clears
  // the rest passes.
  ConfigRecord back = sample();
  billing::ConfigFound found;
  ASSERT_TRUE(billing::read_config(rig.faults, rig.path("billing.ini"), back, &found).ok());
  EXPECT_EQ(dos::slot_text(back.business_name), "Greenway Lawn Care");
  EXPECT_EQ(bytes_of(back).substr(100), std::string(sizeof back - 100, '\0'));
  EXPECT_TRUE(found.opened && found.writable);
  EXPECT_FALSE(found.whole);
  rig.put("billing.ini", bytes_of(sample()));
  ASSERT_TRUE(billing::read_config(rig.faults, rig.path("billing.ini"), back, &found).ok());
  EXPECT_TRUE(found.whole);
}

TEST(ConfigFile, MissingUnopenableAndUnreadableAreToldApart) {
  store_tests::Rig rig;
  ConfigRecord back = sample();
  billing::ConfigFound found;
  // Set to true beforehand, so that the check below passes only if read_config itself clears it
  // when the open fails.
  found.opened = true;
  EXPECT_TRUE(billing::read_config(rig.faults, rig.path("billing.ini"), back, &found).is_not_found());
  EXPECT_FALSE(found.opened);

  // Putting a file inside makes folder.ini a directory: it exists, so the answer is an I/O error
  // and not a missing file.
  rig.put("folder.ini/inside", "");
  found.opened = true;
  dos::Status folder = billing::read_config(rig.faults, rig.path("folder.ini"), back, &found);
  EXPECT_TRUE(folder.is_io_error());
  EXPECT_EQ(folder.to_string(), "Is a directory");
  EXPECT_FALSE(found.opened);

  rig.put("billing.ini", bytes_of(ConfigRecord{}));
  // Only the read fails, after a good open, so opened stays true although the status is an error.
  rig.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kRead);
  EXPECT_TRUE(billing::read_config(rig.faults, rig.path("billing.ini"), back, &found).is_io_error());
  EXPECT_TRUE(found.opened);
  EXPECT_EQ(bytes_of(back), bytes_of(sample()));  // a failed read leaves the record as it was
}

// A file that opens for reading only is read; it is written later by replacing it.
TEST(ConfigFile, AFileThatOpensOnlyForReadingIsRead) {
  store_tests::Rig rig;
  rig.put("billing.ini", bytes_of(sample()));
  // Fails the first open for writing, so the read has to get by with an open for reading only and
  // report that through writable.
  rig.faults.arm(FaultPlatform::Mode::kFail, 1, FaultPlatform::kOpenForWriting);
  ConfigRecord back{};
  billing::ConfigFound found;
  ASSERT_TRUE(billing::read_config(rig.faults, rig.path("billing.ini"), back, &found).ok());
  EXPECT_EQ(bytes_of(back), bytes_of(sample()));
  EXPECT_TRUE(found.opened);
  EXPECT_FALSE(found.writable);
}

}  // namespace
