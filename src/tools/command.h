// The commands of `tallowby` in one table, as git keeps its own: each
// entry says whether the command needs an office and whether it reads or
// writes the data, and so which lock it takes; the runner does that
// set-up once, the same for every command, before the command runs:
//   1. the command line read by the one parser (tools/options.h); --help
//      and --version answered; the command's own check of its words;
//   2. the office found and opened: billing.ini in the program folder of
//      -C FOLDER (before or after the command's name), else the current
//      folder; refused, with the reason, when there is none;
//   3. the data folder's lock taken, for reading (shared with other
//      readers) or for writing (alone), waited for with --wait SECONDS,
//      else refused at once with the reason; a command that reads the
//      books refused while a month end is unfinished.
// Only then does the command run, with the office ready in its context. A
// new command is one more entry in commands() and its function.
#pragma once

#include <string>
#include <vector>

#include "datatools/tool.h"
#include "dos/platform.h"
#include "tools/options.h"

namespace tools {

enum CommandFlags : unsigned {
  kNoOffice = 0,
  kNeedsOffice = 1u,  // billing.ini found and read before the command runs
  kReadsData = 2u,    // under the data folder's lock for reading: readers run together
  kWritesData = 4u,   // under it for writing: alone, no reader, no billing program
  // restore: the office may not be there yet, and the archive says where
  // its data folder goes. The command is given the program folder and no
  // office, and takes the restore journal of the folder it restores into
  // (stores/restore_journal.h) and the lock for writing (an Office of its
  // own, with --wait) on each data folder it puts in place or replaces, as
  // soon as the archive has named them and before anything is written.
  kMakesOffice = 8u,
  // Reads the books (the ledgers, for a total or a copy of them): refused
  // while a month end stopped half way stands unfinished (MONTHEND.JNL),
  // when a month may be in a history and in its current month file at once.
  kReadsBooks = 16u,
};

struct Command {
  const char* name;
  int (*run)(const datatools::Arguments&, datatools::ToolContext&);
  unsigned flags;
  // What --help shows, laid out as a manual page (NAME, SYNOPSIS,
  // DESCRIPTION, OPTIONS, ...): the one text the man pages are made from.
  // Its NAME line is the command's line in the list of commands; the
  // options every command shares are added to its OPTIONS.
  const char* page;
  std::vector<Option> options;  // the command's own
  // What is wrong with the words and options, before anything is opened;
  // empty when nothing.
  std::string (*usage_fault)(const datatools::Arguments&) = nullptr;
  // Given this option, `flags_with` hold instead (check --repair writes;
  // import --dry-run touches no data and takes no lock); several options
  // apart by commas, any one of them.
  const char* with_option = nullptr;
  unsigned flags_with = 0;
  // Given this as its first word, `flags_with` hold too (counter set writes).
  const char* with_word = nullptr;
  // The status when the set-up fails (no office, the lock refused): check
  // keeps 1 for its findings and says 2, could not read.
  int not_started = datatools::kExitFailed;
};

const std::vector<Command>& commands();
const Command* find_command(const std::string& name);

// Every option the parser takes for a command: its own and the shared
// ones (-C FOLDER where there is an office, --wait where a lock is taken,
// -h, --help and --version everywhere).
std::vector<Option> options_of(const Command& c);
// The command's --help: its page with the shared options in OPTIONS.
std::string help_page(const Command& c);
// tallowby --help: the tool's own page and the list of commands.
std::string tool_page();

// The whole tool, args without the program's own name, over the context
// given: its program folder is the one used without -C.
int run_tool(const std::vector<std::string>& args, datatools::ToolContext& c);

// tallowby itself: the whole tool over the process's standard streams.
int run_tallowby(dos::Platform& os, const std::vector<std::string>& args);

// The pdf command (pdf_command.cpp).
extern const char* const kPdfPage;
int pdf_command(const datatools::Arguments& a, datatools::ToolContext& c);

// The receivables: report aging and report tax (report_command.cpp).
extern const char* const kReportPage;
std::string report_usage_fault(const datatools::Arguments& a);
int report_command(const datatools::Arguments& a, datatools::ToolContext& c);
// statements and statements --reminders (statements_command.cpp).
extern const char* const kStatementsPage;
std::string statements_usage_fault(const datatools::Arguments& a);
int statements_command(const datatools::Arguments& a, datatools::ToolContext& c);
// late-fees (late_fees_command.cpp).
extern const char* const kLateFeesPage;
std::string late_fees_usage_fault(const datatools::Arguments& a);
int late_fees_command(const datatools::Arguments& a, datatools::ToolContext& c);
// The new-office command (new_office.cpp).
extern const char* const kNewOfficePage;
int new_office_command(const datatools::Arguments& a, datatools::ToolContext& c);
std::string new_office_usage_fault(const datatools::Arguments& a);

// The counter command (counter_command.cpp).
extern const char* const kCounterPage;
int counter_command(const datatools::Arguments& a, datatools::ToolContext& c);
std::string counter_usage_fault(const datatools::Arguments& a);

// The customer command (customer_command.cpp).
extern const char* const kCustomerPage;
int customer_command(const datatools::Arguments& a, datatools::ToolContext& c);
std::string customer_usage_fault(const datatools::Arguments& a);

// The mail command (mail_command.cpp).
extern const char* const kMailPage;
int mail_command(const datatools::Arguments& a, datatools::ToolContext& c);
std::string mail_usage_fault(const datatools::Arguments& a);

// The labels command (labels_command.cpp).
extern const char* const kLabelsPage;
int labels_command(const datatools::Arguments& a, datatools::ToolContext& c);
std::string labels_usage_fault(const datatools::Arguments& a);

// The bills command (bills_command.cpp).
extern const char* const kBillsPage;
int bills_command(const datatools::Arguments& a, datatools::ToolContext& c);
std::string bills_usage_fault(const datatools::Arguments& a);
// The office's business name in UTF-8.
std::string business_of(const billing::Office& office);

}  // namespace tools
