// tallowby late-fees: a late fee once a month for the customers past due,
// as tallowby.ini's [late fees] says.
#include <cstdio>

#include "datatools/cp437_text.h"
#include "receivables/late_fees.h"
#include "receivables/printed_pages.h"
#include "tools/command.h"
#include "tools/receivables_support.h"

namespace tools {

// Charges late fees by the settings in the program folder, or lists them in a dry run.
// late_fees_command loads the settings before it opens the books, so a missing or wrong section
// ends the command with nothing posted. post_late_fees then does the reckoning and posting, hands
// each fee to a callback that prints it, and leaves its counts and notes in run. The closing
// messages and the exit status are made from run and the returned status.
const char* const kLateFeesPage =
    "NAME\n"
    "    tallowby late-fees - charge a late fee to the customers past due\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby late-fees [--dry-run] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Posts one entry \"Late fee on ... past due\" in the current month's\n"
    "    ledger of every customer who owes anything more than after_days past\n"
    "    due today (as tallowby report aging reckons it), once a month: a\n"
    "    customer charged a late fee this month already is passed over, so a\n"
    "    second run in the same month posts nothing more and says so. The\n"
    "    next bill run bills the fee with the month's charge.\n"
    "\n"
    "    Nothing is charged unless the program folder's tallowby.ini has a\n"
    "    section [late fees], for example:\n"
    "\n"
    "        [late fees]\n"
    "        fixed = 5.00\n"
    "        percent = 1.5\n"
    "        minimum = 2.00\n"
    "        maximum = 25.00\n"
    "        after_days = 30\n"
    "\n"
    "    The fee is fixed plus percent of the amount past due (half a cent up),\n"
    "    at least minimum and at most maximum. Each line is optional but one\n"
    "    of fixed and percent; after_days is 30 unless it is given. A value\n"
    "    that is not right is refused, and nothing is posted.\n"
    "\n"
    "    It changes the data, so it has the data folder alone (never beside a\n"
    "    billing program or another command). A run stopped anywhere (the\n"
    "    power gone, the process killed, a full disk) leaves each ledger with\n"
    "    its fee or without it; run it again to post the ones missing.\n"
    "\n"
    "OPTIONS\n"
    "    -n, --dry-run\n"
    "           list the fees it would post, and post nothing (reads only)\n"
    "\n"
    "EXIT STATUS\n"
    "    0  done (also when there was nothing to post)\n"
    "    1  not set up, a setting is wrong, a file could not be read or\n"
    "       written (the message says why), or a customer record was left out\n"
    "    2  the command line was wrong\n";

namespace {

using datatools::Arguments;
using datatools::ToolContext;
using namespace receivables;

// The command's name as failed, tell_notes and the summary put it into their messages.
constexpr const char* kName = "late-fees";

}  // namespace

// Refuses any plain word, so that a customer number typed here is not silently ignored while all
// customers are charged.
std::string late_fees_usage_fault(const Arguments& a) {
  if (!a.words.empty()) return "there is nothing to name here but options: " + a.words[0];
  return "";
}

int late_fees_command(const Arguments& a, ToolContext& c) {
  // Two different refusals come out of the loading: a false return with problem filled for a wrong
  // setting, and set_up still false when there is no section. The return is tested first, so that
  // a wrong value is not reported as "not set up".
  LateFees settings;
  bool set_up = false;
  std::string problem;
  if (!load_late_fees(c.platform, c.office->program_folder(), settings, set_up, problem))
    return failed(c, kName, problem + " Nothing was posted.");
  if (!set_up)
    return failed(c, kName,
                  std::string("late fees are not set up: there is no [late fees] in ") + kSettingsFile +
                      " in the program folder (tallowby late-fees --help shows what to write). Nothing was posted.");
  // Supplies the books and the due day that the fees are reckoned by.
  OfficeBooks office(c);
  const bool dry = a.has("dry-run");
  LateFeeRun run;
  dos::Status s;
  {
    // The inner block ends the progress display before the notes and the summary go to the same
    // stream.
    datatools::Progress progress(c.err, c.progress);
    s = post_late_fees(
        office.books, office.due_day, settings, dry,
        [&](const LateFee& f) {
          // With the fields at their widths a line takes 83 characters, well within the 160;
          // snprintf cuts off anything beyond the array.
          char line[160];
          std::snprintf(line, sizeof line, "%6ld %-24s %10s past due, oldest %4d days: fee %8s",
                        static_cast<long>(f.customer), fitted(f.name, 24).c_str(), dollars(f.past_due).c_str(),
                        f.oldest_days, dollars(f.fee).c_str());
          // The conversion comes after the columns are laid out. %-24s counts bytes, and an
          // accented letter is one byte in CP437 but two or more in UTF-8, so converting the name
          // first would shift the columns.
          c.out << datatools::cp437_to_utf8(line) << "\n";
        },
        run, progress_of(progress, dry ? "Reckoning late fees" : "Posting late fees"));
  }
  // Told before the status is looked at, so the notes of a run that stopped half way are not lost.
  tell_notes(c, kName, run.notes);
  if (!s.ok()) {
    // stopped_at at 0 or above marks a run that failed in writing; below 0 the failure is told as
    // one of reading.
    std::string why = c.office->shown(s.path()) + " could not be " + (run.stopped_at >= 0 ? "written" : "read") + ": " +
                      s.to_string() + ".";
    // Gives the number already posted, because those fees stay in their ledgers and a second run
    // passes over the customers who have them.
    return failed(c, kName,
                  why + " " + std::to_string(run.posted) + " fee" + (run.posted == 1 ? " was" : "s were") +
                      " posted; run it again to post the rest (none is posted twice).");
  }
  // run.posted counts the fees in both modes, so in a dry run it means fees that would be posted:
  // 3 gives "3 late fees to post" and otherwise "3 late fees posted".
  std::string said = dry ? (run.posted == 0 ? "No late fee to post" : std::to_string(run.posted) + " late fee" +
                                                                        (run.posted == 1 ? "" : "s") + " to post, " +
                                                                        dollars(run.total) + " in all (nothing posted)")
                         : (run.posted == 0 ? "No late fee posted"
                                            : std::to_string(run.posted) + " late fee" + (run.posted == 1 ? "" : "s") +
                                                  " posted, " + dollars(run.total) + " in all");
  // Explains a small or zero count in a second run of the month; with 1 it adds "; 1 customer was
  // charged one this month already".
  if (run.already > 0)
    said += "; " + std::to_string(run.already) + " customer" + (run.already == 1 ? " was" : "s were") +
            " charged one this month already";
  // Goes to the error stream, which leaves the ordinary output with the fee lines alone.
  c.err << "tallowby " << kName << ": " << said << ".\n";
  // Notes make the exit status a failure even though the other fees were posted, so a script
  // notices that something was left out.
  return run.notes.empty() ? datatools::kExitDone : datatools::kExitFailed;
}

}  // namespace tools
