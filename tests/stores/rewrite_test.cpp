#include "stores/rewrite.h"

#include <gtest/gtest.h>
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

}  // namespace
