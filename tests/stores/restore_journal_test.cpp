#include "stores/restore_journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store_rig.h"

namespace {

namespace fs = std::filesystem;
using billing::RestoreJournal;

const std::string kHead =
    "tallowby restore 1\ndata $DATA\ntoken 19951214-103000\nconfig billing.ini\nindex INDXSRTD\nkeep 1\nmade 0\n";

// Every name below the folder, a file's with its bytes.
std::map<std::string, std::string> names(const std::string& root) {
  std::map<std::string, std::string> t;
  for (const auto& e : fs::recursive_directory_iterator(root))
    t[fs::relative(e.path(), root).string()] = e.is_directory() ? "/" : testing_support::read_file(e.path());
  return t;
}

// A restore cut off while it wrote its journal's head had staged nothing:
// the next start removes the journal, wherever the head was cut, and
// touches nothing else.
TEST(RestoreJournal, AHeadCutShortIsRemovedAndNothingElseTouched) {
  for (std::size_t cut = 0; cut < kHead.size(); cut += 7) {
    store_tests::Rig rig;
    rig.put("$DATA/CUSTOMER.DAT", "customers");
    rig.put("$DATA.restoring-19951214-1030/CUSTOMER.DAT", "another restore's");
    rig.put("RESTORE.JNL", kHead.substr(0, cut));
    RestoreJournal journal(rig.faults, rig.folder.path());
    bool finished = true;
    ASSERT_TRUE(journal.settle(&finished).ok()) << cut;
    EXPECT_FALSE(finished);
    EXPECT_FALSE(rig.has("RESTORE.JNL")) << cut;
    EXPECT_EQ(rig.get("$DATA/CUSTOMER.DAT"), "customers");
    EXPECT_TRUE(rig.has("$DATA.restoring-19951214-1030/CUSTOMER.DAT"));
  }
}

// A journal no restore wrote is never acted on: it names no file to move.
TEST(RestoreJournal, OneNoRestoreWroteIsRefusedWithNothingDone) {
  const std::string cases[] = {
      "tallowby restore 2\n",
      "tallowby restore 1\ndata ../../etc\n",
      "tallowby restore 1\ndata /srv/../etc\n",
      "tallowby restore 1\ndata $DATA\ntoken ../x\n",
      "tallowby restore 1\ndata $DATA\ntoken 1\nconfig passwd\n",
      "tallowby restore 1\ndata $DATA\ntoken 1\nconfig billing.ini\nindex CUSTOMER.DAT\n",
      kHead + "staged\nmore\n",
      kHead + "done\n",
      "tallowby restore 1\ntoken 1\ndata $DATA\n",
  };
  for (const std::string& text : cases) {
    store_tests::Rig rig;
    rig.put("$DATA/CUSTOMER.DAT", "customers");
    rig.put("$DATA.restoring-19951214-103000/CUSTOMER.DAT", "staged");
    rig.put("RESTORE.JNL", text);
    const auto before = names(rig.folder.path());
    RestoreJournal journal(rig.faults, rig.folder.path());
    EXPECT_TRUE(journal.settle().is_corruption()) << text;
    EXPECT_EQ(names(rig.folder.path()), before) << text;
  }
}

// Staged, the restore is finished from where it was cut off, and a second
// settling finds nothing left to do.
TEST(RestoreJournal, AStagedRestoreIsFinishedFromWhereItStopped) {
  store_tests::Rig rig;
  rig.put("billing.ini", "old ini");
  rig.put("billing.ini.restoring-19951214-103000", "new ini");
  rig.put("INDXSRTD.restoring-19951214-103000", "new index");
  rig.put("$DATA.before-restore-19951214-103000/CUSTOMER.DAT", "old customers");  // moved aside already
  rig.put("$DATA.restoring-19951214-103000/CUSTOMER.DAT", "new customers");
  rig.put("RESTORE.JNL", kHead + "staged\n");
  RestoreJournal journal(rig.faults, rig.folder.path());
  bool finished = false;
  ASSERT_TRUE(journal.settle(&finished).ok());
  EXPECT_TRUE(finished);
  EXPECT_EQ(names(rig.folder.path()),
            (std::map<std::string, std::string>{{"$DATA", "/"},
                                                {"$DATA/CUSTOMER.DAT", "new customers"},
                                                {"$DATA.before-restore-19951214-103000", "/"},
                                                {"$DATA.before-restore-19951214-103000/CUSTOMER.DAT", "old customers"},
                                                {"INDXSRTD", "new index"},
                                                {"billing.ini", "new ini"},
                                                {"billing.ini.before-restore-19951214-103000", "old ini"}}));
}

}  // namespace
