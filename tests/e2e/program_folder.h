// A program folder for the built billing program, as a user has it: the
// program, MAIN.HLP and the sample business's billing.ini; and the way out.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/pty_program.h"

namespace testing_support {

struct ProgramFolder {
  TempFolder folder;
  explicit ProgramFolder(bool with_config = true, bool with_help = true) {
    std::filesystem::copy_file(std::string(PROGRAM_FOLDER) + "/KESTRALP.EXE", folder / "KESTRALP.EXE");
    if (with_help) write_file(folder / "MAIN.HLP", read_file(shipped_help_path()));
    if (with_config) write_file(folder / "billing.ini", config_bytes(sample_config()));
  }
  std::string program() const { return folder / "KESTRALP.EXE"; }
};

// Every file under a folder with its bytes, to see that nothing was written.
inline std::map<std::string, std::string> folder_contents(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(e.path(), root).string();
    files[name] = e.is_regular_file() ? read_file(e.path().string()) : "(folder)";
  }
  return files;
}

// Quit on the main menu and Enter on the leave question: the program ends with 0.
inline void leave_from_the_menu(PtyProgram& run) {
  run.send("Q");
  ASSERT_TRUE(run.wait_for("Do you wish to leave the BILLING program?")) << run.screen_text();
  run.send(PtyProgram::kEnter);
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace testing_support
