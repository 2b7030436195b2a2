#include "stores/rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store_rig.h"

namespace {

// Whatever stands beside the file at <name>.new is made anew, never written
// through: a link planted there would send the new content elsewhere.
TEST(Rewrite, WhatStandsBesideIsRemovedNotWrittenThrough) {
  struct Case {
    const char* what;
    bool link;
  } cases[] = {{"a stopped rewrite's file", false}, {"a planted link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_tests::Rig rig;
    rig.put("CUSTOMER.DAT", "old");
    rig.put("elsewhere", "keep me");
    if (c.link)
      ASSERT_EQ(::symlink(rig.path("elsewhere").c_str(), rig.path("CUSTOMER.DAT.new").c_str()), 0);
    else
      rig.put("CUSTOMER.DAT.new", "left over from a stopped rewrite, longer than the new content");
    ASSERT_TRUE(billing::replace_whole_file(rig.faults, rig.path("CUSTOMER.DAT"), "new").ok());
    EXPECT_EQ(rig.get("CUSTOMER.DAT"), "new");
    EXPECT_EQ(rig.get("elsewhere"), "keep me");
    EXPECT_FALSE(rig.has("CUSTOMER.DAT.new"));
  }
}

// The file a rewrite replaces keeps its mode; a new one takes its folder's.
TEST(Rewrite, AReplacedFileKeepsItsModeAndANewOneTakesItsFolders) {
  const mode_t was = ::umask(022);
  for (int mode : {0600, 0640, 0644, 0400}) {
    store_tests::Rig rig;
    rig.put("CUSTOMER.DAT", "old");
    ASSERT_EQ(::chmod(rig.path("CUSTOMER.DAT").c_str(), static_cast<mode_t>(mode)), 0);
    ASSERT_TRUE(billing::replace_whole_file(rig.faults, rig.path("CUSTOMER.DAT"), "new").ok());
    EXPECT_EQ(rig.get("CUSTOMER.DAT"), "new");
    EXPECT_EQ(rig.faults.permissions(rig.path("CUSTOMER.DAT")), mode) << std::oct << mode;
  }
  store_tests::Rig rig;
  ASSERT_EQ(::chmod(rig.path("").c_str(), 0700), 0);
  ASSERT_TRUE(billing::replace_whole_file(rig.faults, rig.path("INVOCNUM.DAT"), "new").ok());
  EXPECT_EQ(rig.faults.permissions(rig.path("INVOCNUM.DAT")), 0600);
  ::umask(was);
}

}  // namespace
