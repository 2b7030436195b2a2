/*
 * Runs the housekeeping commands of the billing program, which delete earlier years' histories,
 * show the backup help and install updates from a diskette, against a made-up office. A test
 * builds a Shop with a fixed date, puts files in it and queues the keys before it calls the
 * command, because the command reads them while it runs. It then checks the files left, the
 * screens seen and the exit code. Snapshots have to be switched on before the call for the screens
 * to be searched. The tests that start update scripts also move the whole process into the office
 * folder for a while.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "period_support.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"

using namespace period_support;
using testing_support::read_file;
using testing_support::write_file;

namespace {

// The programs started from the billing program run in its start folder
// and, in a test, without a terminal to wait on.
class InStartFolder {
 public:
  // The old folder is noted in the initializer, before the move. Both the current folder and
  // descriptor 0 belong to the whole process and are inherited by the scripts it starts; a script
  // that reads its input gets end of file at once instead of waiting for a key.
  explicit InStartFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
    saved_stdin_ = dup(0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);
  }
  // Objects are destroyed in reverse order, so one declared after its Shop leaves the office
  // folder before the Shop is torn down.
  ~InStartFolder() {
    dup2(saved_stdin_, 0);
    close(saved_stdin_);
    std::filesystem::current_path(old_);
  }

 private:
  std::filesystem::path old_;
  int saved_stdin_;
};

// The interpreter line has to come first in the file for the system to run it as a script, and
// chmod is needed because a newly written file is not executable.
void write_script(const std::string& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// The date is November 1995, so 94 is an earlier year, while 95 and 96 are this year and the next
// and delete nothing. 05 and 00 count as earlier as well, since they sort before 95.
TEST(DeleteHistory, OnlyEarlierYearsTypedInFullAreDeletedByExactName) {
  struct Case {
    std::string keys;  // typed over the preset 00; empty leaves at once with Esc
    std::vector<std::string> deleted;
    // Whether the notice about two digits appears. It needs one more Esc from the test to close
    // it.
    bool told = false;
  } cases[] = {
      {"94", {"94000001.HIS", "94000002.his"}},
      {"95", {}},
      {"96", {}},
      {"", {}},                     // the preset 00 untouched cancels
      {"05", {"05000009.HIS"}},
      {"00", {"00000001.HIS"}},     // typed, 00 is a year like any other
      // Anything but both digits deletes nothing, not even the year a leading 0 would make.
      {"5\x7f", {}, true},  // the second digit deleted
      {" 5", {}, true},
      {"5 ", {}, true},
      {"x1", {}, true},
  };
  // Next to the real names of 1994 stand near misses that must stay: 94ABCDEF.HIS has letters
  // where the customer number belongs, and 9400001.HIS is one digit short. The lower-case .his is
  // a real one and goes.
  const std::vector<std::string> files = {"94000001.HIS", "94000002.his", "94ABCDEF.HIS", "9400001.HIS",
                                          "95000001.HIS", "96000001.HIS", "93000001.HIS", "05000009.HIS",
                                          "00000001.HIS", "000001.CUR"};
  for (const Case& c : cases) {
    Shop s(1995, 11, 20);
    for (const std::string& f : files) s.put(f, entry_bytes("01/01/95", "x", 0, 0, 1));
    s.office.terminal.keep_snapshots = true;
    // \x7f in the table stands for the Delete key, which has a code of its own; the other
    // characters are sent as typed.
    for (char k : c.keys) s.office.terminal.key(k == '\x7f' ? screen::kDelete : static_cast<unsigned char>(k));
    s.office.terminal.key(c.keys.empty() ? screen::kEsc : screen::kEnter);
    if (c.told) s.escapes(1);
    EXPECT_EQ(billing::delete_prior_history(*s.app), 0);
    for (const std::string& f : files) {
      bool gone = std::find(c.deleted.begin(), c.deleted.end(), f) != c.deleted.end();
      // Each file is checked both ways, so deleting one too many fails just as deleting one too
      // few does.
      EXPECT_EQ(s.has(f), !gone) << "typed '" << c.keys << "': " << f;
    }
    EXPECT_TRUE(seen(s.office.terminal, "Please enter the two digit year of your choice"));
    EXPECT_TRUE(seen(s.office.terminal, "Enter two digit year ie. 89 for 1989"));
    EXPECT_EQ(seen(s.office.terminal, "is not a two digit year: type both digits"), c.told) << c.keys;
    // No key may be left over: a notice that failed to appear would leave its Esc in the queue.
    EXPECT_EQ(s.office.terminal.keys_left(), 0u) << c.keys;
  }
}

// Years are read in this century: a year sorting before this one is
// deleted; at the century's turn 00 is the next year, whose histories a
// December year-end has already made, and stays.
TEST(DeleteHistory, TheYearZeroAroundTheCentury) {
  // In 2026 and 2001 the typed 00 lies before 26 and 01 and is deleted, and leaving the form with
  // Esc makes no difference once the year has been typed. In 2000 it is the current year and
  // stays.
  struct Case {
    int year, month;
    int key;  // what leaves the form
    bool deleted;
  } cases[] = {
      {2026, 3, screen::kEnter, true}, {2026, 3, screen::kEsc, true}, {2000, 6, screen::kEnter, false},
      {2099, 12, screen::kEnter, false}, {2001, 1, screen::kEnter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    Shop s(c.year, c.month, 20);
    s.put("00000001.HIS", entry_bytes("01/01/00", "x", 0, 0, 1));
    s.office.terminal.type("00");
    s.office.terminal.key(c.key);
    billing::delete_prior_history(*s.app);
    EXPECT_EQ(s.has("00000001.HIS"), !c.deleted);
    EXPECT_EQ(s.office.terminal.keys_left(), 0u);
  }
  // The preset left as it stands, with Enter too, deletes nothing.
  Shop s(2026, 3, 20);
  s.put("00000001.HIS", entry_bytes("01/01/00", "x", 0, 0, 1));
  // Same date as the first case, but nothing is typed: the field shows 00 either way, so the
  // command has to tell a typed year from the preset.
  s.office.terminal.key(screen::kEnter);
  billing::delete_prior_history(*s.app);
  EXPECT_TRUE(s.has("00000001.HIS"));
}

TEST(DeleteHistory, FreesSpaceWhileAMonthEndIsUnfinished) {
  // A month-end stopped by a full disk waits for room; an earlier year's
  // files are the room, and no month-end touches them.
  Shop s(1995, 11, 20);
  // The journal of a month-end stopped while it was adding 000007.CUR to 95000007.HIS, which was
  // to grow from 0 to 62 bytes, the length of one entry.
  s.put(billing::kMonthEndJournal, "A\n000007.CUR\n95000007.HIS\n0\n62\n");
  s.put("000007.CUR", entry_bytes("11/02/95", "Payment", 0, 100, 0));
  s.put("94000007.HIS", entry_bytes("06/01/94", "Lawn Care", 2000, 0, 2000));
  s.office.terminal.type("94");
  s.office.terminal.key(screen::kEnter);
  billing::delete_prior_history(*s.app);
  EXPECT_FALSE(s.has("94000007.HIS"));
  // The month's file is still there, so deleting old histories has not carried the month-end on.
  EXPECT_TRUE(s.has("000007.CUR"));
  EXPECT_EQ(s.office.terminal.keys_left(), 0u);
}

TEST(DeleteHistory, TheFormStandsAtRowSixColumnThirteen) {
  Shop s(1995, 11, 20);
  s.office.terminal.keep_snapshots = true;
  s.escapes(1);
  billing::delete_prior_history(*s.app);
  ASSERT_FALSE(s.office.terminal.snapshots.empty());
  // The first snapshot is the form as it opens. Cells are addressed by row, then column.
  const screen::Cells& form = s.office.terminal.snapshots[0];
  EXPECT_EQ(form[6][13].ch, 0xDA);
  std::string row15;
  for (const screen::Cell& c : form[15]) row15.push_back(static_cast<char>(c.ch));
  // The prompt is 46 characters long and starts at column 14, so it ends at column 59; one column
  // is left between, and the two-digit field begins at 61.
  EXPECT_EQ(row15.substr(14, 46), "Please enter the two digit year of your choice");
  EXPECT_EQ(row15.substr(61, 2), "00");
}

TEST(BackupFiles, ShowsHelpFiveThree) {
  Shop s(1995, 11, 20);
  s.office.terminal.keep_snapshots = true;
  s.escapes(1);
  EXPECT_EQ(billing::backup_files(*s.app), 0);
  EXPECT_TRUE(seen(s.office.terminal, "BACKUP"));
}

billing::ConfigRecord drive_b() {
  billing::ConfigRecord r = testing_support::sample_config();
  dos::set_slot(r.diskette_drive, "B");
  return r;
}

// Esc says that the update failed: RESTORE is then called after UPDATE, the command returns 0 and
// the exit code stays -1. Enter says that it went in: RESTORE is not called, and the result is
// nonzero with exit code 1. The second case also shows that the script is found as update.bat in
// lower case.
TEST(InstallUpdates, CallsUpdateWithTheDriveAndRestoreWhenTheUserSaysItFailed) {
  struct Case {
    const char* script_name;
    int answer;
    int result;
    int exit_code;
    const char* calls;
  } cases[] = {
      {"UPDATE", screen::kEsc, 0, -1, "UPDATE|B\nRESTORE|B\n"},
      {"update.bat", screen::kEnter, 1, 1, "update.bat|B\n"},
  };
  for (const Case& c : cases) {
    Shop s(1995, 11, 20, drive_b());
    // In these tests a drive is a folder of the office named by its letter.
    std::string disk = s.office.file("B");
    // Each script adds its own name and its arguments to a file beside it, so "UPDATE|B" followed
    // by "RESTORE|B" proves the order of the calls as well as the drive passed.
    const char* record = "echo \"$(basename \"$0\")|$*\" >> \"$(dirname \"$0\")/calls\"\n";
    write_script(disk + "/" + c.script_name, record);
    write_script(disk + "/RESTORE", record);
    s.office.terminal.keep_snapshots = true;
    // The first Esc closes the message asking for the disk; the second key answers whether the
    // update succeeded.
    s.office.terminal.keys({screen::kEsc, c.answer});
    InStartFolder here(s.office.folder.path());
    EXPECT_EQ(billing::install_updates(*s.app) != 0, c.result != 0) << c.script_name;
    EXPECT_EQ(s.app->exit_code, c.exit_code);
    EXPECT_EQ(read_file(disk + "/calls"), c.calls);
    EXPECT_TRUE(seen(s.office.terminal, "Insert UPDATE disk into drive B! Then"));
    EXPECT_TRUE(seen(s.office.terminal, "(File Not Found is NOT an ERROR!)"));
    EXPECT_TRUE(seen(s.office.terminal, "Enter/Return key if it Suceeded!"));
  }
}

TEST(InstallUpdates, WithoutAnUpdateFileNothingIsAskedOrRun) {
  Shop s(1995, 11, 20, drive_b());
  // RESTORE is there but UPDATE is not. If RESTORE were started it would leave the file "ran",
  // whose absence is checked at the end.
  write_script(s.office.file("B/RESTORE"), "touch \"$(dirname \"$0\")/ran\"\n");
  s.office.terminal.keep_snapshots = true;
  s.escapes(2);  // the message box, the notice
  EXPECT_EQ(billing::install_updates(*s.app), 0);
  EXPECT_TRUE(seen(s.office.terminal, "There is no UPDATE file on drive B:"));
  EXPECT_FALSE(seen(s.office.terminal, "Installation is now complete."));
  EXPECT_FALSE(testing_support::file_exists(s.office.file("B/ran")));
}

TEST(InstallUpdates, TheSampleScriptsInstallTheNewProgramsAndPutTheOldOnesBack) {
  for (bool failed : {false, true}) {
    Shop s(1995, 11, 20);
    std::string disk = s.office.file("A");
    std::filesystem::create_directories(disk);
    // copy_file carries the permissions over too, so these scripts need no chmod as in
    // write_script.
    for (const char* script : {"UPDATE", "RESTORE"})
      std::filesystem::copy_file(std::string(SOURCE_FOLDER) + "/dist/update-disk/" + script, disk + "/" + script,
                                 std::filesystem::copy_options::overwrite_existing);
    write_file(disk + "/kestralp.exe", "new billing");  // any case: replaces KESTRALP.EXE
    write_file(disk + "/info.exe", "new viewer");
    write_file(disk + "/NEWTOOL", "added");
    // A settings file on the disk must not reach the office; the office's own is read beforehand
    // and compared after both outcomes.
    write_file(disk + "/billing.ini", "never copied");
    write_file(s.office.file("KESTRALP.EXE"), "old billing");
    write_file(s.office.file("info.exe"), "old viewer");
    std::string ini = read_file(s.office.file("billing.ini"));
    s.office.terminal.keys({screen::kEsc, failed ? screen::kEsc : screen::kEnter});
    InStartFolder here(s.office.folder.path());
    billing::install_updates(*s.app);
    if (!failed) {
      EXPECT_EQ(s.app->exit_code, 1);
      EXPECT_EQ(read_file(s.office.file("KESTRALP.EXE")), "new billing");
      // Where case counts in file names, a plain copy would leave both spellings side by side; the
      // new program must take over the old name.
      EXPECT_FALSE(testing_support::file_exists(s.office.file("kestralp.exe")));
      EXPECT_EQ(read_file(s.office.file("info.exe")), "new viewer");
      EXPECT_EQ(read_file(s.office.file("NEWTOOL")), "added");
      // The replaced program is kept in OLDPROGS under the name it had in the office.
      EXPECT_EQ(read_file(s.office.file("OLDPROGS/KESTRALP.EXE")), "old billing");
    } else {
      EXPECT_EQ(s.app->exit_code, -1);
      EXPECT_EQ(read_file(s.office.file("KESTRALP.EXE")), "old billing");
      EXPECT_EQ(read_file(s.office.file("info.exe")), "old viewer");
      // Putting things back also means removing a program that the office did not have before the
      // update.
      EXPECT_FALSE(testing_support::file_exists(s.office.file("NEWTOOL")));
    }
    EXPECT_EQ(read_file(s.office.file("billing.ini")), ini);
    EXPECT_EQ(read_file(s.office.file("MAIN.HLP")), read_file(testing_support::shipped_help_path()));
  }
}

}  // namespace
