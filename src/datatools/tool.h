// What every command of the command-line tool is given, and the exit
// statuses they share. The runner (tools/command.h) makes it: it parses
// the command line, finds and opens the office, takes the data folder's
// lock the command's entry in the table asks for, and only then calls the
// command, which finds all of that here.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dos/platform.h"

namespace datatools {

class Office;

// The exit statuses of every command. check reads its own meanings into
// the same numbers: 1 is findings, 2 an office it could not read.
enum Exit : int {
  kExitDone = 0,
  kExitFailed = 1,      // refused or not done; the reason is on standard error
  kExitFindings = 1,    // check: what it found is on standard output
  kExitUsage = 2,       // the command line was wrong; the message says how
  kExitUnreadable = 2,  // check: a file, or the office itself, could not be read
};

// What the option parser made of a command line: options by their long
// name ("output" -> "x.csv"), flags by theirs ("repair"), and the other
// words in order.
struct Arguments {
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::vector<std::string> words;

  bool has(const std::string& name) const { return flags.count(name) > 0 || values.count(name) > 0; }
  std::string value(const std::string& name) const {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  }
};

struct ToolContext {
  dos::Platform& platform;
  std::string program_folder;  // native; holds billing.ini (-C FOLDER, else the current folder)
  std::ostream& out;
  std::ostream& err;
  bool progress = false;       // standard error is a terminal: show progress there
  int in = 0;                  // standard input, for a command that reads "-"
  bool out_is_terminal = false;
  // Set by the runner for a command that needs an office: billing.ini read
  // and the office's paths made, under the lock the table names.
  const Office* office = nullptr;
  // --wait SECONDS where the command offers it: how long a lock is waited for.
  int wait_seconds = 0;
};

// How a command holds the data folder. Readers share it; a writer has it
// alone. A billing program holds it as a writer for as long as it runs.
enum class LockMode { kRead, kWrite };

// The data folder's lock, asked for again until `c.wait_seconds` have
// passed; nullptr when it is still held against `mode` then. The one place
// the tool takes it: the runner for every command of the table, and
// restore for the folders it puts in place.
std::unique_ptr<dos::Lock> lock_data_folder(ToolContext& c, const std::string& data_folder, LockMode mode);
// Why a lock was refused, for the user; `can_wait`: the command offers --wait.
std::string data_folder_in_use(const std::string& data_folder, bool can_wait);

// "tallowby NAME: WHY" and the hint to --help on standard error; kExitUsage.
int usage_error(ToolContext& c, const std::string& name, const std::string& why);

}  // namespace datatools
