// What every subcommand of the command-line tool is given, and the exit
// statuses they share. The dispatcher (the tallowby program) makes the
// context: the platform, the program folder (-C FOLDER or the current
// folder), the two output streams, and whether standard error is a terminal.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "stores/office.h"

namespace datatools {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;  // refused or not done; the reason is on standard error
constexpr int kExitUsage = 2;   // the arguments are wrong

struct ToolContext {
  dos::Platform& platform;
  std::string program_folder;  // native; holds billing.ini
  std::ostream& out;
  std::ostream& err;
  bool progress = false;       // standard error is a terminal: show progress there
};

// A subcommand's arguments: "--help" (or "-h"), options that take a value
// ("--wait 5"), flags ("--force"), and the other words in order.
struct Arguments {
  bool help = false;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::vector<std::string> words;
  std::string error;  // what is wrong with them, for the user; empty when nothing
};
Arguments parse_arguments(const std::vector<std::string>& args, const std::set<std::string>& with_value,
                          const std::set<std::string>& flags);

// "tallowby NAME: WHY" and the hint to --help on standard error; kExitUsage.
int usage_error(ToolContext& c, const std::string& name, const std::string& why);

// The office of the context's program folder opened (billing.ini read);
// false, with the message in `problem`, when there is none or it cannot be read.
bool open_office(const ToolContext& c, billing::Office& office, std::string& problem);
// "A billing program is at work on the data folder DATA" (or another
// tallowby command): why a lock was refused, for a message to go on from.
std::string in_use(const billing::Office& office);

}  // namespace datatools
