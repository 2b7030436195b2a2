// What every command of the command-line tool is given, and the exit
// statuses they share. The runner (tools/command.h) makes it: it parses
// the command line, finds and opens the office, takes the data folder's
// lock the command's entry in the table asks for, and only then calls the
// command, which finds all of that here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "stores/office.h"

namespace datatools {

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
  // Reads standard input: how many bytes, 0 at its end, -1 when it cannot
  // be read. Set by the program over `in` (a test sets its own); none: no input.
  std::function<long(char* buffer, std::size_t size)> read_input = nullptr;
  bool out_is_terminal = false;
  // Set by the runner for a command that needs an office: billing.ini read
  // and the office's paths made, under the lock the table names.
  billing::Office* office = nullptr;
  // --wait SECONDS where the command offers it: how long a lock is waited for.
  int wait_seconds = 0;
};

// Why the data folder's lock was refused, for the user, naming who holds
// it (a billing program, another tallowby command); `can_wait`: the
// command offers --wait.
std::string data_folder_in_use(billing::Office::Holder holder, const std::string& data_folder, bool can_wait);
std::string data_folder_in_use(const billing::Office& office, bool can_wait);

// "tallowby NAME: WHY" and the hint to --help on standard error; kExitUsage.
int usage_error(ToolContext& c, const std::string& name, const std::string& why);

// Standard input kept whole in a work file without a name (in TMPDIR, else
// /tmp), for a command that must have all of it before it acts, or read it
// more than once: at most `most` bytes, so that an endless stream fills
// neither the memory nor the disk. The file stands at its start; none,
// with `problem` set, when there is no input, it or the work file failed,
// or it is longer than that.
// With `leading`, what does not begin with its bytes is given up at its
// first block (an endless /dev/zero never fills the disk first).
struct Leading {
  std::string bytes;
  std::string otherwise;  // what it is not, after its name: "is not a backup: ..."
};
std::unique_ptr<dos::File> spool_input(ToolContext& c, std::int64_t most, std::string& problem,
                                       const Leading* leading = nullptr);
// The same for a file named that can be read only once: a FIFO, or the
// pipe of a shell's <(...) (/dev/fd/63).
std::unique_ptr<dos::File> spool_file(ToolContext& c, const std::string& path, std::int64_t most, std::string& problem,
                                      const Leading* leading = nullptr);

// The office of the context's program folder opened (billing.ini read);
// false, with the message in `problem`, when there is none or it cannot be read.
bool open_office(const ToolContext& c, billing::Office& office, std::string& problem);
}  // namespace datatools
