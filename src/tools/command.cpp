/*
 * Runs the tallowby command line: it picks a command from a table and does the set-up that entry
 * asks for before calling its function. run_tool() parses the options ahead of the command's name
 * and hands the remaining words to run_command(), which parses them again against that command's
 * options. Help and version are answered first, then the words are checked, and only then is an
 * office opened and locked. The flags in force, chosen from the entry by flags_for(), decide on
 * the office, the lock and the month-end check; the help pages are built from the same table.
 */
#include "tools/command.h"

#include <algorithm>

#include "datatools/backup.h"
#include "datatools/check.h"
#include "datatools/export.h"
#include "datatools/import.h"
#include "datatools/restore.h"
#include "dos/version.h"

namespace tools {

using datatools::Arguments;
using datatools::ToolContext;

namespace {

// Ends at the COMMANDS title because tool_page() appends a line for each entry of the table and
// then kToolFooter.
const char* const kToolPage =
    "NAME\n"
    "    tallowby - the Tallowby billing system's tools for the command line\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby [-C FOLDER] COMMAND [ARGUMENTS...]\n"
    "    tallowby help [COMMAND]\n"
    "    tallowby --help | --version\n"
    "\n"
    "DESCRIPTION\n"
    "    Work on the billing system's files without its screens. Each command\n"
    "    has its own page: tallowby COMMAND --help.\n"
    "\n"
    "    The commands that work on an office find it as the billing program\n"
    "    does: billing.ini in the program folder (the current folder, or\n"
    "    FOLDER after -C) and the data folder it names. Other file names on\n"
    "    the command line are taken from the current folder.\n"
    "\n"
    "    A command that reads the data shares the data folder with other\n"
    "    readers; one that changes it has it alone. While a billing program\n"
    "    is at work on the data, neither runs: it says so and stops, or with\n"
    "    --wait SECONDS waits for the folder.\n"
    "\n"
    "OPTIONS\n"
    "    -C FOLDER\n"
    "           the program folder, which holds billing.ini (also after the\n"
    "           command's name)\n"
    "    -h, --help\n"
    "           show this page\n"
    "    --version\n"
    "           show the version\n"
    "\n"
    "COMMANDS\n";

const char* const kToolFooter =
    "\n"
    "EXIT STATUS\n"
    "    0  done\n"
    "    1  not done: a file could not be read or written, or the command\n"
    "       refused (the message says why)\n"
    "    2  the command line was wrong (the message says how)\n"
    "    tallowby check has its own: 0 sound, 1 findings, 2 not readable.\n";

// The options every command shares, and what their lines in OPTIONS say.
const Option kFolder{"C", 'C', "the program folder"};
const Option kWait{"wait", 'w', "a number of seconds"};
const Option kHelp{"help", 'h', nullptr, true};
const Option kVersion{"version", 0, nullptr, true};

// help_page() adds these texts under the same flag tests by which options_of() adds the options,
// so a change to a shared option needs its text changed too.
const char* const kFolderText =
    "    -C FOLDER\n"
    "           the program folder, which holds billing.ini (without it: the\n"
    "           current folder)\n";
const char* const kWaitText =
    "    -w SECONDS, --wait SECONDS\n"
    "           while a billing program (or another tallowby command) is at\n"
    "           work on the data, wait up to SECONDS for it instead of\n"
    "           refusing at once\n";
const char* const kHelpText =
    "    -h, --help\n"
    "           show this page\n"
    "    --version\n"
    "           show the version\n";

// One day: read_seconds() takes 86400 and refuses 86401.
constexpr int kMostWait = 24 * 60 * 60;

// The flags of both forms of a command together. Options and help are settled from these before it
// is known which form was asked for: import takes --wait because its plain form locks, though its
// --dry-run does not.
unsigned all_flags(const Command& c) { return c.flags | c.flags_with; }
bool takes_lock(unsigned flags) { return (flags & (kReadsData | kWritesData)) != 0; }
bool has_folder(unsigned flags) { return (flags & (kNeedsOffice | kMakesOffice)) != 0; }

// The flags of this invocation: the entry's, or those of its option.
unsigned flags_for(const Command& c, const Arguments& a) {
  // The first word is tried before the options: "counter set" gets flags_with and so the writing
  // lock, while counter with another first word keeps its reading flags.
  if (c.with_word && !a.words.empty() && a.words[0] == c.with_word) return c.flags_with;
  if (!c.with_option) return c.flags;
  const std::string options = c.with_option;
  // For "email,no-email" the pieces are 0 to 5 and 6 to 14; at then becomes 15, past the size, and
  // the loop ends. The min() turns the npos after the last name into the end of the string.
  for (std::size_t at = 0; at <= options.size();) {
    std::size_t comma = std::min(options.find(',', at), options.size());
    if (a.has(options.substr(at, comma - at))) return c.flags_with;
    at = comma + 1;
  }
  return c.flags;
}

// The command's line in the list: what its NAME says after the dash.
std::string summary(const Command& c) {
  std::string page = c.page;
  // From "tallowby bills - a bill run as a PDF per bill" this takes what follows the first " - "
  // up to the line end. The blanks around the dash keep the hyphen in a name such as late-fees
  // from matching. A page without the dash gives an empty summary.
  std::size_t dash = page.find(" - ");
  return dash == std::string::npos ? "" : page.substr(dash + 3, page.find('\n', dash) - dash - 3);
}

// Six digits at most keep std::stoi() within an int and from throwing; the digit test also shuts
// out signs and blanks. out is written even when the number is over the limit, so it counts only
// when true is returned.
bool read_seconds(const std::string& s, int& out) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(s);
  return out <= kMostWait;
}

// The office of the program folder, and the data folder's lock the flags
// ask for; false with the reason, for the user. Only a lock that is held
// refuses: a data folder that is not there or cannot be opened is the
// command's to report where it reads.
bool open_office(unsigned flags, ToolContext& c, billing::Office& office, std::string& problem) {
  if (!datatools::open_office(c, office, problem)) return false;
  if (!takes_lock(flags)) return true;
  const auto kind = flags & kWritesData ? billing::Office::LockKind::kWriting : billing::Office::LockKind::kReading;
  if (office.lock(kind, c.wait_seconds).is_busy()) {
    problem = datatools::data_folder_in_use(office, true);
    return false;
  }
  // Checked under the lock: no month end starts or stops while it is held.
  if ((flags & kReadsBooks) && office.month_end_journal().exists()) {
    problem = "A month end was stopped half way (" + office.shown(office.month_end_journal().path()) +
              " is there), so a month may stand in a history and in its current month file at once and would be "
              "read twice. Start the billing program, which sets the files right, and run End of month update "
              "again; then try again.";
    return false;
  }
  return true;
}

// Says why the set-up stopped; the command's status for that.
int not_started(const Command& command, ToolContext& c, const std::string& why) {
  c.err << "tallowby " << command.name << ": " << why << "\n";
  return command.not_started;
}

// folder_given tells that -C stood before the command's name, so that a second one after it can be
// refused. The order of the steps matters: a wrong command line is reported without opening an
// office or waiting for a lock.
int run_command(const Command& command, const std::vector<std::string>& args, ToolContext& c, bool folder_given) {
  Arguments a;
  std::string fault;
  // The outcome is kept but not acted on yet, so that --help and --version can be answered even
  // when something else on the line is wrong.
  bool parsed = parse_options(options_of(command), args, false, a, fault);
  if (a.has("help")) {
    c.out << help_page(command);
    return datatools::kExitDone;
  }
  if (a.has("version")) {
    c.out << dos::version_line(std::string("tallowby ") + command.name);
    return datatools::kExitDone;
  }
  if (!parsed) return usage_error(c, command.name, fault);
  if (a.has("C")) {
    if (folder_given) return usage_error(c, command.name, "give -C once");
    c.program_folder = a.value("C");
  }
  if (a.has("wait") && !read_seconds(a.value("wait"), c.wait_seconds))
    return usage_error(c, command.name,
                       "--wait takes a number of seconds (at most " + std::to_string(kMostWait) + ").");
  if (command.usage_fault) {
    fault = command.usage_fault(a);
    if (!fault.empty()) return usage_error(c, command.name, fault);
  }
  // An empty word ("$FILE" with nothing in it) names no file, folder or
  // anything else: never the current folder, never a file not found.
  if (std::find(a.words.begin(), a.words.end(), "") != a.words.end())
    return usage_error(c, command.name, "a file or folder name cannot be empty");

  // Chosen once the words have passed their checks: "mail --dry-run" asks for the reading lock and
  // plain "mail" for the writing one.
  const unsigned flags = flags_for(command, a);
  // Lives until this function returns, so the office stays in place for the whole of
  // command.run(), which works through a pointer to it.
  billing::Office office(c.platform, c.program_folder);
  // The lock and month-end flags count only inside this branch: restore's kWritesData takes no
  // lock here.
  if (flags & kNeedsOffice) {
    std::string problem;
    if (!open_office(flags, c, office, problem)) return not_started(command, c, problem);
    c.office = &office;
  }
  int status = command.run(a, c);
  // The pointer would dangle after the return, as office is a local, while the context belongs to
  // the caller and outlives it.
  c.office = nullptr;
  return status;
}

}  // namespace

// The one table that lookup, help and set-up work from. It is built on the first call and not
// changed afterwards, so pointers and references into it stay good. Its order is the order of the
// list in tallowby --help. Named members must follow the order of their declaration in Command,
// which is why with_word comes after flags_with.
const std::vector<Command>& commands() {
  using namespace datatools;
  static const std::vector<Command> table = {
      {"pdf", pdf_command, kNoOffice, kPdfPage, {{"output", 'o', "the name of the PDF to write"}}},
      {.name = "check",
       .run = run_check,
       .flags = kNeedsOffice | kReadsData,
       .page = kCheckManual,
       .options = {{"json"}, {"repair"}},
       .usage_fault = check_usage_fault,
       .with_option = "repair",
       .flags_with = kNeedsOffice | kWritesData,
       .not_started = kExitUnreadable},
      {.name = "backup",
       .run = run_backup,
       .flags = kNeedsOffice | kReadsData,
       .page = kBackupManual,
       .options = {},
       .usage_fault = backup_usage_fault},
      {.name = "restore",
       .run = run_restore,
       .flags = kMakesOffice | kWritesData,
       .page = kRestoreManual,
       .options = {{"into", 'i', "the folder to restore into"}, {"force"}},
       .usage_fault = restore_usage_fault},
      {.name = "export",
       .run = run_export,
       .flags = kNeedsOffice | kReadsData | kReadsBooks,
       .page = kExportManual,
       .options = {{"customers", 'c'},
                   {"ledgers", 'l'},
                   {"journal", 'j'},
                   {"year", 'y', "a year, as 95 or 1995"},
                   {"xlsx"},
                   {"bom"},
                   {"output", 'o', "the name of the file to write"}},
       .usage_fault = export_usage_fault},
      {.name = "import",
       .run = run_import,
       .flags = kNeedsOffice | kWritesData,
       .page = kImportManual,
       .options = {{"dry-run", 'n'}, {"allow-duplicates"}},
       .usage_fault = import_usage_fault,
       .with_option = "dry-run",
       .flags_with = kNeedsOffice},
      {.name = "report",
       .run = report_command,
       .flags = kNeedsOffice | kReadsData | kReadsBooks,
       .page = kReportPage,
       .options = {{"as-of", 0, "a date, as 03/31/95"},
                   {"all"},
                   {"by", 0, "overdue, month or quarter"},
                   {"year", 'y', "a year, as 95 or 1995"},
                   {"csv"},
                   {"pdf", 0, "the name of the PDF to write"}},
       .usage_fault = report_usage_fault},
      {.name = "statements",
       .run = statements_command,
       .flags = kNeedsOffice | kReadsData | kReadsBooks,
       .page = kStatementsPage,
       .options = {{"from", 0, "a date, as 03/01/95"},
                   {"to", 0, "a date, as 03/31/95"},
                   {"customer", 'c', "a customer number"},
                   {"owing"},
                   {"all"},
                   {"reminders"},
                   {"over", 0, "a number of days"},
                   {"csv"},
                   {"pdf", 0, "the name of the PDF to write"},
                   {"split", 0, "the folder for the PDFs"}},
       .usage_fault = statements_usage_fault},
      {.name = "late-fees",
       .run = late_fees_command,
       .flags = kNeedsOffice | kWritesData | kReadsBooks,
       .page = kLateFeesPage,
       .options = {{"dry-run", 'n'}},
       .usage_fault = late_fees_usage_fault,
       .with_option = "dry-run",
       .flags_with = kNeedsOffice | kReadsData | kReadsBooks},
      {.name = "customer",
       .run = customer_command,
       .flags = kNeedsOffice | kReadsData,
       .page = kCustomerPage,
       .options = {{"email", 0, "an e-mail address"}, {"no-email"}},
       .usage_fault = customer_usage_fault,
       .with_option = "email,no-email",
       .flags_with = kNeedsOffice | kWritesData},
      {.name = "counter",
       .run = counter_command,
       .flags = kNeedsOffice | kReadsData,
       .page = kCounterPage,
       .options = {},
       .usage_fault = counter_usage_fault,
       .flags_with = kNeedsOffice | kWritesData,
       .with_word = "set"},
      {.name = "bills",
       .run = bills_command,
       .flags = kNeedsOffice | kReadsData,
       .page = kBillsPage,
       .options = {{"split", 0, "a folder"}},
       .usage_fault = bills_usage_fault},
      {.name = "labels",
       .run = labels_command,
       .flags = kNeedsOffice | kReadsData,
       .page = kLabelsPage,
       .options = {{"sheet", 0, "30 or 21"}, {"output", 'o', "the name of the PDF to write"}},
       .usage_fault = labels_usage_fault},
      {.name = "mail",
       .run = mail_command,
       .flags = kNeedsOffice | kWritesData | kReadsBooks,
       .page = kMailPage,
       .options = {{"dry-run", 0, "a folder for the messages"},
                   {"resend-unknown"},
                   {"to-print", 0, "the name of the PDF to write"},
                   {"from", 0, "a date, as 03/01/95"},
                   {"to", 0, "a date, as 03/31/95"},
                   {"customer", 'c', "a customer number"},
                   {"owing"},
                   {"all"},
                   {"over", 0, "a number of days"}},
       .usage_fault = mail_usage_fault,
       .with_option = "dry-run",
       .flags_with = kNeedsOffice | kReadsData | kReadsBooks},
      {.name = "new-office",
       .run = new_office_command,
       .flags = kNoOffice,
       .page = kNewOfficePage,
       .options = {},
       .usage_fault = new_office_usage_fault},
  };
  return table;
}

// Null when no entry has exactly this name; case counts and abbreviations do not match.
const Command* find_command(const std::string& name) {
  for (const Command& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

// Works on a copy, so the table keeps only each command's own options. new-office ends up with
// help and version alone, while restore gets -C and --wait as well.
std::vector<Option> options_of(const Command& c) {
  std::vector<Option> options = c.options;
  if (has_folder(all_flags(c))) options.push_back(kFolder);
  if (takes_lock(all_flags(c))) options.push_back(kWait);
  options.push_back(kHelp);
  options.push_back(kVersion);
  return options;
}

std::string help_page(const Command& c) {
  std::string page = c.page;
  std::string shared = std::string(has_folder(all_flags(c)) ? kFolderText : "") +
                       (takes_lock(all_flags(c)) ? kWaitText : "") + kHelpText;
  // At the end of OPTIONS: before the blank line ahead of the next title.
  std::size_t at = page.find("\nOPTIONS\n");
  // The line ends on both sides of the title keep the word OPTIONS in running text from matching.
  // A page without the title comes back unchanged.
  if (at == std::string::npos) return page;
  // The nine characters are the title with its two line ends; at now stands on the first line
  // below it.
  at += 9;
  while (at < page.size()) {
    std::size_t end = page.find('\n', at);
    if (end == std::string::npos) end = page.size();
    bool title = page[at] != ' ' && page[at] != '\n';
    // A blank line between two options is followed by an indented one and is passed over; one
    // before an unindented line or at the end of the page stops the search. The title test catches
    // a section that follows with no blank line.
    bool blank_before_title = page[at] == '\n' && (end + 1 >= page.size() || page[end + 1] != ' ');
    if (title || blank_before_title) break;
    at = end + 1;
  }
  page.insert(at, shared);
  return page;
}

std::string tool_page() {
  std::string text = kToolPage;
  for (const Command& c : commands()) {
    std::string name = c.name;
    // Pads names to a column of 12; a longer name would be cut, and one of exactly 12 would touch
    // its summary.
    name.resize(12, ' ');
    text += "    " + name + summary(c) + "\n";
  }
  return text + kToolFooter;
}

int run_tool(const std::vector<std::string>& args, ToolContext& c) {
  Arguments top;
  std::string fault;
  bool parsed = parse_options({kFolder, kHelp, kVersion}, args, true, top, fault);
  if (top.has("help")) {
    c.out << tool_page();
    return datatools::kExitDone;
  }
  if (top.has("version")) {
    c.out << dos::version_line("tallowby");
    return datatools::kExitDone;
  }
  if (!parsed) return usage_error(c, "", fault);
  if (top.has("C")) c.program_folder = top.value("C");
  const std::vector<std::string>& words = top.words;
  if (words.empty()) return usage_error(c, "", "name a command, for example: tallowby pdf FILE");
  // help is handled here and is not in the table, so "tallowby help help" is answered with "no
  // such command".
  if (words[0] == "help") {
    if (words.size() == 1) {
      c.out << tool_page();
      return datatools::kExitDone;
    }
    if (words.size() > 2) return usage_error(c, "", "help takes one command name");
    const Command* asked = find_command(words[1]);
    if (!asked) return usage_error(c, "", "no such command: " + words[1]);
    c.out << help_page(*asked);
    return datatools::kExitDone;
  }
  const Command* command = find_command(words[0]);
  if (!command) return usage_error(c, "", "no such command: " + words[0]);
  // The command's own name is dropped; with nothing after it the list is empty.
  return run_command(*command, std::vector<std::string>(words.begin() + 1, words.end()), c, top.has("C"));
}

}  // namespace tools
