// tallowby statements: statements of account, and reminders to late payers.
#include <cstdio>

#include "datatools/cp437_text.h"
#include "datatools/csv.h"
#include "datatools/output.h"
#include "stores/office.h"
#include "receivables/printed_pages.h"
#include "receivables/settings.h"
#include "receivables/statements.h"
#include "tools/command.h"
#include "tools/receivables_support.h"

namespace tools {

// The literals below join into one string, so each line carries its own \n. The options named here
// are checked in statements_usage_fault and acted on in statements_command, so a change to one of
// the three has to be carried into the others. The 30 days stated for --over are not set in
// statements_command, which leaves over_days as StatementRequest made it unless the option is
// given.
const char* const kStatementsPage =
    "NAME\n"
    "    tallowby statements - statements of account, and reminders\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby statements [--from MM/DD/YY] [--to MM/DD/YY]\n"
    "                        [--customer N [N...] | --owing | --all]\n"
    "                        [--csv | --pdf FILE] [--split FOLDER] [--wait SECONDS]\n"
    "    tallowby statements --reminders [--over DAYS] [the options above]\n"
    "\n"
    "DESCRIPTION\n"
    "    A statement shows a customer the account for a period: the business's\n"
    "    heading, the customer's address where the bill puts it (for a window\n"
    "    envelope), the line \"Opening balance\" with the balance on the day\n"
    "    before --from, every entry from --from to --to with its charges,\n"
    "    credits and running balance, the line \"Closing balance\" with the\n"
    "    balance on --to, the aging of that balance (as tallowby report aging\n"
    "    reckons it, as of --to) and the amount due. The balances are the ones\n"
    "    the ledger editor shows for those days.\n"
    "\n"
    "    Without --from the period begins on the first day of last month;\n"
    "    without --to it ends today. The statements are those of the\n"
    "    customers with anything to show (a balance or an entry in the\n"
    "    period); --owing takes those who owe money on --to, --all every\n"
    "    customer, --customer the ones named by number.\n"
    "\n"
    "    The statements go to standard output as text; --pdf FILE writes them\n"
    "    all into one PDF, --split FOLDER one PDF per customer into FOLDER\n"
    "    (made when missing), named NUMBER-SORTNAME.pdf with the sort name's\n"
    "    letters and digits only (12-Dubois-Rene.pdf); --csv gives a row per\n"
    "    customer: customer, name, opening, charges, credits, closing.\n"
    "\n"
    "    --reminders makes the statements of the customers who owe money more\n"
    "    than DAYS past due (30 unless --over says), each with a reminder text\n"
    "    chosen by the age of the oldest charge still owed: the text [30] up to\n"
    "    60 days, [60] from 61 to 90 days, [90] past 90 days. The texts are in\n"
    "    reminders.txt in the program folder, written with plain defaults the\n"
    "    first time: under a line [30], [60] or [90] the lines of that text,\n"
    "    printed as they stand (76 characters a line at most); lines beginning\n"
    "    with # are notes and left out.\n"
    "\n"
    "    The office is read and nothing in it is changed, with the data folder\n"
    "    shared with other readers (never while a billing program is at work\n"
    "    on it).\n"
    "\n"
    "OPTIONS\n"
    "    --from MM/DD/YY\n"
    "           the first day of the period\n"
    "    --to MM/DD/YY\n"
    "           the last day of the period\n"
    "    -c N, --customer N\n"
    "           the customer numbered N; more numbers may follow it\n"
    "    --owing\n"
    "           the customers who owe money on --to\n"
    "    --all\n"
    "           every customer\n"
    "    --reminders\n"
    "           reminders to the customers past due\n"
    "    --over DAYS\n"
    "           with --reminders: owing more than DAYS past due (30)\n"
    "    --csv\n"
    "           a spreadsheet (CSV) to standard output\n"
    "    --pdf FILE\n"
    "           every statement into the PDF FILE (put in place when whole);\n"
    "           - is standard output, when it is no terminal\n"
    "    --split FOLDER\n"
    "           a PDF per customer into FOLDER\n"
    "\n"
    "EXIT STATUS\n"
    "    0  done\n"
    "    1  a file could not be read or written (the message says why), or a\n"
    "       customer record was left out (it lacks its mark)\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby statements --owing --pdf statements.pdf\n"
    "    tallowby statements --from 01/01/95 --to 03/31/95 --customer 12 40\n"
    "    tallowby statements --reminders --over 60 --split reminders\n";

namespace {

using datatools::Arguments;
using datatools::ToolContext;
using namespace receivables;

constexpr const char* kName = "statements";

// Takes plain digits, so a sign, a blank or a decimal point is refused. The limit of nine digits
// keeps the largest value, 999999999, within 32 bits and spares stol an overflow; it also refuses
// 0000000012, though the number itself is small. On false, out keeps what it had.
bool read_number(const std::string& text, std::int32_t& out) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = static_cast<std::int32_t>(std::stol(text));
  return true;
}

// Joins with exactly one slash where the folder has none at its end: "reminders" and "reminders/"
// lead to the same path. An empty folder gives the bare name, which is then relative to the
// current folder.
std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

// Gives the first fault found, or an empty string when the options can stand together.
// statements_command ignores the results of read_number and calls stoi without a check, so it must
// be given arguments that have passed here.
std::string statements_usage_fault(const Arguments& a) {
  if (!a.words.empty() && !a.has("customer")) return "there is nothing to name here but options: " + a.words[0];
  // Each has() counts as 0 or 1 in the sum, so any two of the three together make more than 1.
  // None at all is allowed and leaves the choice to StatementRequest's default.
  if (a.has("customer") + a.has("owing") + a.has("all") > 1) return "give one of --customer, --owing and --all.";
  std::int32_t n;
  if (a.has("customer") && !read_number(a.value("customer"), n))
    return "--customer takes a customer number: not " + a.value("customer");
  // The first number is the value of --customer and the further ones arrive as plain words:
  // --customer 12 40 gives the value 12 and the word 40. That is why words are accepted with
  // --customer and refused without it.
  for (const std::string& w : a.words)
    if (!read_number(w, n)) return "--customer takes customer numbers: not " + w;
  if (a.has("over") && !a.has("reminders")) return "--over goes with --reminders.";
  // read_number stands first so that n is set before it is compared. 0 and 9999 are both accepted,
  // 10000 is not.
  if (a.has("over") && (!read_number(a.value("over"), n) || n > 9999))
    return "--over takes a number of days: not " + a.value("over");
  for (const char* o : {"from", "to"}) {
    std::string f = date_fault(a, o);
    if (!f.empty()) return f;
  }
  // --split may still go with --pdf: the PDF branch of statements_command passes each statement
  // through each_one, which writes the customer's own file as well.
  if (a.has("csv") && a.has("split")) return "give --csv or --split FOLDER, not both.";
  return output_fault(a);
}

// Settles the whole request first, then lets StatementWalk make one statement at a time and sends
// each to the PDF, the CSV rows or the text, with the split files written on the way. Faults in
// the request end the run before the walk starts; a split file that fails is counted and the walk
// goes on.
int statements_command(const Arguments& a, ToolContext& c) {
  if (std::string fault = pdf_output_fault(a, c); !fault.empty()) return failed(c, kName, fault);
  OfficeBooks office(c);
  StatementRequest q;
  q.to = office.books.today;
  // The day before this month's first is the last day of last month, and its month start is the
  // default: on 03/14/95 that goes 03/01/95, 02/28/95, 02/01/95. It is reckoned from today, before
  // --to is read, so an early --to without --from can end in the usage error below.
  q.from = month_start(month_start(q.to) - 1);
  if (a.has("from")) typed_date(c, a.value("from"), q.from);
  if (a.has("to")) typed_date(c, a.value("to"), q.to);
  // Equal days pass and make a period of one day.
  if (q.from > q.to) return usage_error(c, kName, "--from comes after --to.");
  if (a.has("customer")) {
    q.who = StatementRequest::Who::kChosen;
    std::int32_t n;
    read_number(a.value("customer"), n);
    q.customers.push_back(n);
    // The comma keeps both steps in the loop body: n is read, then appended. Numbers are kept in
    // the order typed, repeats included.
    for (const std::string& w : a.words) read_number(w, n), q.customers.push_back(n);
  } else if (a.has("owing")) {
    q.who = StatementRequest::Who::kOwing;
  } else if (a.has("all")) {
    q.who = StatementRequest::Who::kAll;
  }
  // Declared outside the if because q.reminders points at it and the walk works from q until the
  // end of the run.
  Reminders reminders;
  if (a.has("reminders")) {
    bool written = false;
    std::string problem;
    if (!load_reminders(c.platform, c.office->program_folder(), reminders, written, problem))
      return failed(c, kName, problem);
    // Told on the error stream, since standard output may be carrying the statements, a CSV or a
    // PDF.
    if (written)
      c.err << "tallowby " << kName << ": wrote the reminder texts into " << kRemindersFile
            << " in the program folder; change them there.\n";
    q.reminders = &reminders;
    if (a.has("over")) q.over_days = std::stoi(a.value("over"));
  }

  const std::string split = a.value("split");
  // Asked before the folder is made, so that a refused folder is not left behind as an empty
  // directory.
  if (a.has("split"))
    if (std::string refusal = datatools::folder_refusal(c.platform, c.office->data_folder(), split); !refusal.empty())
      return failed(c, kName, refusal);
  if (a.has("split") && !c.platform.is_directory(split)) {
    dos::Status made = c.platform.make_directory(split);
    if (!made.ok()) return failed(c, kName, "the folder " + split + " could not be made: " + made.to_string() + ".");
  }

  datatools::Progress progress(c.err, c.progress);
  const ProgressFn shown = progress_of(progress, a.has("reminders") ? "Reminders" : "Statements");
  // statements counts each one the walk gives, also those whose file fails; split_failed counts
  // the failures among them. The difference is the number of PDFs reported at the end.
  int statements = 0, split_failed = 0;
  // What every statement is given to, whatever else is made of it.
  auto each_one = [&](const Statement& s) {
    ++statements;
    if (a.has("split")) {
      const std::string path = in_folder(split, statement_file_name(s.customer, s.sort_name));
      // A refusal or a failed write costs this customer's file alone. It is told at once, and the
      // count turns the exit status to failed after the rest have been done.
      if (std::string refusal = output_refusal(c, path); !refusal.empty()) {
        c.err << "tallowby " << kName << ": " << refusal << "\n";
        ++split_failed;
        return;
      }
      int pages = 0;
      std::string problem;
      bool given = false;
      std::string text = s.pages(office.heading);
      // Feeds write_pages_pdf a single piece: the first call swaps the text in and returns true
      // through the assignment, the second returns false to end the document. Without the flag it
      // would go on handing out pieces that are empty after the swap.
      auto next = [&](std::string& piece, std::string&) {
        if (given) return false;
        piece.swap(text);
        return given = true;
      };
      if (!write_pages_pdf(c.platform, next, path, s.name, pages, problem)) {
        c.err << "tallowby " << kName << ": " << problem << "\n";
        ++split_failed;
      }
    }
  };

  StatementWalk walk(office.books, q, office.due_day, shown);
  // Kept outside both branches: the PDF callback and the loop each store their last read here, and
  // the checks after them tell a failed read from an ordinary end.
  dos::Status read;
  Statement s;
  bool done = false;
  int status = datatools::kExitDone;
  if (a.has("pdf")) {
    // The renderer takes the statements a customer at a time, as the walk makes them.
    const std::string title = a.has("reminders") ? "Reminders" : "Statements of account";
    // The callback returns false at the end and on a failed read alike; what tells them apart is
    // problem, which is filled in for the failure. each_one runs before the pages are made, and it
    // builds its own copy of the text, so the swap in there does not empty this piece.
    status = write_pdf(c, kName, a.value("pdf"), title, [&](std::string& piece, std::string& problem) {
      read = walk.next(s, done);
      if (!read.ok()) problem = c.office->shown(read.path()) + " could not be read: " + read.to_string() + ".";
      if (!read.ok() || done) return false;
      each_one(s);
      piece = s.pages(office.heading);
      return true;
    }, &progress);
    // The text of the problem has already gone to write_pdf, so this returns before the failed()
    // below would word it again.
    if (!read.ok()) return datatools::kExitFailed;
  } else {
    // The heading row goes out before the first read, so a run without a single statement still
    // gives a CSV with its column names.
    if (a.has("csv")) {
      std::string row;
      datatools::append_csv_row(row, {"customer", "name", "opening", "charges", "credits", "closing"});
      c.out << row;
    }
    // Stops on a failed read as well as at the end. s is not used after either, as it need not
    // hold a statement then.
    while ((read = walk.next(s, done)).ok() && !done) {
      each_one(s);
      if (a.has("csv")) {
        std::string row;
        datatools::append_csv_row(row, {std::to_string(s.customer),
                                        datatools::spreadsheet_text(datatools::cp437_to_utf8(s.name)),
                                        dollars(s.opening), dollars(s.charges), dollars(s.credits), dollars(s.closing)});
        c.out << row;
      } else if (!a.has("split")) {
        // Names and addresses are held in code page 437 and turned into UTF-8 for the stream. With
        // --split this text is left out, because the files take its place.
        for (const std::string& l : s.address) c.out << datatools::cp437_to_utf8(l) << "\n";
        for (const std::string& l : s.body) c.out << datatools::cp437_to_utf8(l) << "\n";
        c.out << "\n\n";
      }
    }
  }
  // Progress writes to the same error stream as the messages that follow, so it is finished first.
  progress.finish();
  if (!read.ok()) return failed(c, kName, c.office->shown(read.path()) + " could not be read: " + read.to_string() + ".");
  tell_notes(c, kName, walk.notes());
  if (a.has("split"))
    c.err << "tallowby " << kName << ": " << statements - split_failed << " PDF" << (statements - split_failed == 1 ? "" : "s")
          << " in " << split << "\n";
  // An empty result is told but is no failure in itself: the exit status stays done unless
  // something below says otherwise.
  if (statements == 0) c.err << "tallowby " << kName << ": no customer has a statement to show.\n";
  // Whatever could be made has been made by now. A split file that failed or a note from the walk
  // still gives the failed status, so a script can tell a partial result from a whole one.
  if (status != datatools::kExitDone || split_failed > 0 || !walk.notes().empty()) return datatools::kExitFailed;
  return datatools::kExitDone;
}

}  // namespace tools
