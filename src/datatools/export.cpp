/*
 * Writes the office's customers, ledger entries or books as CSV, a workbook or a journal, reading
 * the data and leaving it as it is. The command line is checked first by export_usage_fault, and
 * run_export then builds one Export and runs it once. Spreadsheets go out row by row under a
 * header, while a journal is held back in a DateOrder and a Spool until the last ledger is read,
 * because its head must name accounts found only on the way. Ledgers are read on the calling
 * thread, formatted in threads and written in the order read. A step that fails leaves its reason
 * in problem_ and returns false up to run(), which drops the output; records and dates that are
 * merely unusable gather in skipped_ and turn the status to 1.
 */
#include "datatools/export.h"

#include <cstddef>
#include <cstdio>

#include "datatools/cp437_text.h"
#include "datatools/csv.h"
#include "datatools/date_order.h"
#include "datatools/export_rows.h"
#include "datatools/journal.h"
#include "dos/ordered_work.h"
#include "datatools/output.h"
#include "datatools/progress.h"
#include "datatools/xlsx_writer.h"
#include "dos/text_slot.h"
#include "stores/customer_store.h"
#include "stores/ledger_date.h"
#include "stores/ledger_store.h"
#include "stores/office.h"

namespace datatools {

// Several promises here are kept by code below and must change with it: the range of years by
// year_of, which options go together by export_usage_fault, the status of a partial export by
// run(), and the wording for bad dates by name_undated.
const char* const kExportManual =
    "NAME\n"
    "    tallowby export - the office's customers and books for other programs\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby export --customers [--xlsx | --bom] [-o FILE] [--wait SECONDS]\n"
    "    tallowby export --ledgers [--year YY] [--xlsx | --bom] [-o FILE] [--wait SECONDS]\n"
    "    tallowby export --journal [--year YY] [-o FILE] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Reads the office and changes nothing. It reads with the data folder\n"
    "    shared with other readers, never while a billing program is at work\n"
    "    on the data (it says so and stops, or waits with --wait), so that no\n"
    "    month end or bill run is exported half way. After a month end that\n"
    "    was stopped half way (MONTHEND.JNL is there) it exports nothing until\n"
    "    the billing program has run End of month update again.\n"
    "\n"
    "    --customers writes a spreadsheet (CSV, UTF-8, a header row) of every\n"
    "    customer: number, name, sort name, active, street (its two lines in\n"
    "    one field), city, state, zip, country, phone, maintainer, monthly\n"
    "    charge, comments (the four lines in one field), start date, stop\n"
    "    date and e-mail address. Dates are written as 1995-03-05, amounts as\n"
    "    1234.56. tallowby import customers takes such a file back.\n"
    "\n"
    "    --ledgers writes every entry of every ledger: customer, file, date,\n"
    "    description, charges, credits, balance and the tax flag.\n"
    "\n"
    "    With --xlsx either is a workbook instead (Excel, LibreOffice), its\n"
    "    header row kept in view: ZIP codes, phone numbers and customer\n"
    "    numbers are text cells (02134 keeps its 0), amounts numbers shown as\n"
    "    $1,234.56, dates dates. tallowby import customers takes it back.\n"
    "    The workbook says when it was made: at SOURCE_DATE_EPOCH when that\n"
    "    is set, so that one office exported twice gives the same bytes.\n"
    "\n"
    "    The CSV is UTF-8. A spreadsheet opening it must be told so, and to\n"
    "    take the zip and phone columns as text; --bom puts the mark in front\n"
    "    by which Excel knows UTF-8 when the file is opened with a double\n"
    "    click. A text that a spreadsheet would run as a formula (one that\n"
    "    begins with =, +, - or @) is written with an apostrophe in front, so\n"
    "    that it shows as text; tallowby import takes it back as it was\n"
    "    typed.\n"
    "\n"
    "    --journal writes the books as a journal that ledger and hledger read\n"
    "    (ledger -f FILE bal): each entry a balanced transaction, charges to\n"
    "    the customer's Assets:Receivable account and to Income:Charges,\n"
    "    payments to Assets:Cash, tax lines to Liabilities:Sales Tax, and what\n"
    "    a customer owed before the first entry to Equity:Opening Balances.\n"
    "    The accounts, the commodity and the tags are declared first and the\n"
    "    transactions stand in date order (a customer's entries of one day in\n"
    "    their order), so hledger check --strict ordereddates and ledger\n"
    "    --pedantic take it. A large journal is sorted through a work file in\n"
    "    TMPDIR (else /tmp) that is gone when the command ends.\n"
    "\n"
    "    With --year YY only the entries dated in that year are written,\n"
    "    whichever file holds them: a December not yet closed in January is\n"
    "    in its year, and so is the balance carried into the next year's\n"
    "    history on January 1 in that one. An entry whose date is no day goes\n"
    "    with the one before it. The files' years have two digits, which\n"
    "    stand for 1969 to 2068 whatever the day (95 and 1995 are both 1995,\n"
    "    in 2047 too); another year is refused. The journal opens each\n"
    "    customer with the balance owed before the year's first entry.\n"
    "\n"
    "    A customer record that cannot be read (it lacks its mark) is named on\n"
    "    standard error and left out, and so is a ledger entry's date that is\n"
    "    not MM/DD/YY of a real day (13/45/95, or none), with its file and\n"
    "    byte: its row has no date, and the journal gives the entry the date\n"
    "    of the one before (January 1 of its year for a file's first). The\n"
    "    rest is written and the status is 1.\n"
    "    tallowby check tells more.\n"
    "\n"
    "OPTIONS\n"
    "    -c, --customers\n"
    "           the customers, as a spreadsheet\n"
    "    -l, --ledgers\n"
    "           every ledger entry, as a spreadsheet\n"
    "    -j, --journal\n"
    "           the books, as a journal for ledger and hledger\n"
    "    -y YY, --year YY\n"
    "           one year, as 95 or 1995 (with --ledgers or --journal)\n"
    "    --xlsx\n"
    "           a workbook (xlsx) in place of CSV\n"
    "    --bom\n"
    "           the CSV with a UTF-8 byte order mark in front\n"
    "    -o FILE, --output FILE\n"
    "           write to FILE (put in place when whole, keeping the mode of\n"
    "           the file it replaces) instead of standard output; - is\n"
    "           standard output; a device or a FIFO is written into. The\n"
    "           office's own files (its data folder's, billing.ini, MAIN.HLP,\n"
    "           its programs) and links are never replaced.\n"
    "\n"
    "ENVIRONMENT\n"
    "    SOURCE_DATE_EPOCH   seconds since 1970 (UTC): the time a workbook\n"
    "                        says it was made, in place of the clock's\n"
    "    TMPDIR              the folder of the work files (else /tmp)\n"
    "\n"
    "EXIT STATUS\n"
    "    0  written whole\n"
    "    1  not written, or written without the customers or dates named\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby export --customers -o customers.csv\n"
    "    tallowby export --customers --xlsx -o customers.xlsx\n"
    "    tallowby export -jy95 -o books.journal\n"
    "    tallowby export --journal --year=95 --output=books.journal && ledger -f books.journal bal\n";

namespace {

using billing::LedgerFile;

// The year of "95" or "1995" as the files' two digits hold it; 0 when it
// is neither, and for a year that two digits of the files cannot stand for.
int year_of(const std::string& typed) {
  // Length and digits are tested before std::stoi, so it gets at most 9999 and cannot throw.
  if ((typed.size() != 2 && typed.size() != 4) || typed.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  // "95" goes through file_year, while "1995" is taken as it stands if in range. "1950" and "0095"
  // have four digits but lie before the first file year, so both give 0.
  const int year = std::stoi(typed);
  if (typed.size() == 2) return billing::file_year(year);
  return year >= billing::kFirstFileYear && year <= billing::kLastFileYear ? year : 0;
}
using dos::spare_threads;

// Exactly one of these is chosen on the command line; export_usage_fault refuses none or several.
enum class Kind { kCustomers, kLedgers, kJournal };
enum class Form { kCsv, kCsvWithBom, kXlsx };

// The ledgers are formatted in threads (the journal's transactions, the
// rows of --ledgers), a run of whole customers at a time of at least this
// many entries (some 300 kB of text), and written in order.
constexpr std::size_t kLedgerRun = 2048;
// An upper limit given to spare_threads, for the rows of --ledgers and for the journal's
// transactions alike.
constexpr unsigned kMostThreads = 8;

// The platform's local date for the journal's head. tm counts years from 1900 and months from 0,
// so 95, 2 and 5 become 1995-03-05.
std::string iso_today(dos::Platform& p) {
  std::tm t = p.local_time(p.now());
  // Three ints of at most 11 characters, two dashes and the closing zero need 36 bytes, so even
  // odd clock values fit.
  char b[48];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return b;
}

// The work of one command. Its methods share problem_, skipped_, row_ and the output, so an object
// is meant for a single run(). Only the calling thread may touch these members; the functions
// given to worker threads get their data as arguments.
class Export {
 public:
  // Under the data folder's lock for reading, which the runner takes.
  // `year`: only the entries dated in it; 0 for all.
  Export(ToolContext& c, Kind kind, int year, std::string output, Form form)
      : c_(c),
        p_(c.platform),
        kind_(kind),
        form_(form),
        year_(year),
        output_(c.platform, c.out, output),
        office_(*c.office) {}

  // The steps depend on their order: refusals that need no output come first, then the output is
  // begun, then header, body and end are written, and only a whole body is finished. Any failure
  // after begin() goes through abandon().
  int run() {
    std::string problem;
    // Asked before the output is begun, so a refused workbook sends no bytes to the screen.
    if (form_ == Form::kXlsx && !output_.to_file() && c_.out_is_terminal)
      return fail("a workbook is no text for the terminal: name the file to write with -o, as -o customers.xlsx.");
    // The customers are read from the customer file alone: no listing of
    // the folder, no look for the month-end marker.
    if (kind_ != Kind::kCustomers && !office_.list(listing_).ok())
      return fail("The data folder " + office_.data_folder() + " cannot be read.");
    // The program and data folders go along so that the output can be checked against the office's
    // own files, which the manual says are never replaced.
    if (!output_.begin(office_.program_folder(), office_.data_folder(), problem)) return fail(problem);
    // The && chain stops at the first failure, so a sheet is never finished over a body that broke
    // off.
    bool done = begin_sheet() && (kind_ == Kind::kCustomers ? customers() : ledgers()) && finish_sheet();
    if (!done || !output_.finish(problem_)) {
      output_.abandon();
      // An output that is put in place only when whole leaves nothing behind. One written straight
      // through, such as standard output, may already have passed on part of the text, and the
      // message must say so.
      return fail(problem_ + (output_.whole_or_nothing() ? " Nothing was written." : " What was written stops short."));
    }
    // Printed after the output has been finished. What could be written is then in place, yet the
    // status is still 1, so a script learns that something was left out.
    for (const std::string& s : skipped_) c_.err << "tallowby export: " << s << "\n";
    return skipped_.empty() ? kExitDone : kExitFailed;
  }

 private:
  // Returns the exit status so that run() can report and leave in one statement.
  int fail(const std::string& why) {
    c_.err << "tallowby export: " << why << "\n";
    return kExitFailed;
  }
  // Always false, so a caller can note the reason and give up at once. A later call replaces the
  // earlier reason, so callers pass a failure on without refusing again.
  bool refuse(const std::string& why) {
    problem_ = why;
    return false;
  }
  // For failed reads of the office's data; the path comes from the status itself.
  bool refuse(const dos::Status& s) {
    return refuse(office_.shown(s.path()) + " could not be read: " + s.to_string() + ".");
  }

  // Passes a successful write through and leaves problem_ alone; a failed one gets the output's
  // name as its reason.
  bool written(bool ok) { return ok || refuse(output_.name() + " could not be written."); }

  // The header row: a workbook's sheet, or a CSV text's first line (after
  // the byte order mark some spreadsheets need to read UTF-8).
  bool begin_sheet() {
    // The journal has no header row; journal() writes its head once the accounts are known.
    if (kind_ == Kind::kJournal) return true;
    const std::vector<ExportColumn>& columns = kind_ == Kind::kCustomers ? customer_columns() : ledger_columns();
    if (form_ == Form::kXlsx) {
      // From here on sheet_ being set is what marks a workbook: write_row, ledgers and
      // finish_sheet test it and not form_.
      sheet_ = std::make_unique<XlsxSheet>(p_, kind_ == Kind::kCustomers ? "Customers" : "Ledgers", columns);
      return sheet_->begin(problem_);
    }
    // The mark must be the very first bytes of the output, so it goes ahead of the header.
    if (form_ == Form::kCsvWithBom && !written(output_.write("\xEF\xBB\xBF"))) return false;
    std::vector<std::string> names;
    for (const ExportColumn& c : columns) names.push_back(c.name);
    row_.clear();
    append_csv_row(row_, names);
    return written(output_.write(row_));
  }

  // Without a sheet there is nothing to close: CSV rows and the journal have already gone to the
  // output.
  bool finish_sheet() {
    if (!sheet_) return true;
    // Tells two failures apart. When the output refused a piece, wrote is false and the reason is
    // set here; otherwise the sheet itself failed and has been given problem_ to explain it, which
    // must not be overwritten.
    bool wrote = true;
    if (sheet_->finish([&](const std::string& piece) { return wrote = output_.write(piece); }, problem_)) return true;
    return wrote ? false : written(false);
  }

  // A workbook takes the values as they are, to make cells by column; CSV passes them through
  // csv_fields first. The header does not come this way, since it holds names and not data.
  bool write_row(const std::vector<ExportColumn>& columns, std::vector<std::string> values) {
    if (sheet_) return sheet_->row(values, problem_);
    row_.clear();
    append_csv_row(row_, csv_fields(columns, std::move(values)));
    return written(output_.write(row_));
  }

  // Every readable customer, by number; a record without its mark is named and passed over.
  template <typename Each>
  bool each_customer(Progress& progress, Each each) {
    // No customer file is an office without customers, not a failure: the export then holds its
    // header alone. Any other trouble in opening the file ends the command.
    billing::CustomerFile file = office_.customer_file();
    dos::Status s = file.open_for_reading();
    if (s.is_not_found()) return true;
    if (!s.ok()) return refuse(s);
    // Numbers run from 0 to highest() inclusive, so a highest of 41 means 42 steps.
    progress.start("Exporting customers", file.highest() + 1);
    billing::CustomerRecord r;
    for (std::int32_t n = 0; n <= file.highest(); ++n) {
      progress.update(n + 1);
      s = file.read(n, r);
      // A damaged record costs only itself. Other read errors fall to the test below and stop the
      // export, since the records after them may be just as unreadable.
      if (s.is_corruption()) {
        skipped_.push_back("customer " + std::to_string(n) + " was left out: its record lacks its mark.");
        continue;
      }
      if (!s.ok()) return refuse(s);
      if (!each(n, r)) return false;
    }
    return true;
  }

  bool customers() {
    Progress progress(c_.err, c_.progress);
    // The fixed middle of the file years is used in place of today's date, so that a two-digit
    // year reads the same whenever the export is run.
    return each_customer(progress, [&](std::int32_t n, const billing::CustomerRecord& r) {
      return write_row(customer_columns(), customer_values(n, r, billing::kFileYearsMiddle));
    });
  }

  // Which entries of a file are written: with a year, those its dates put
  // in it (entry_years); else all.
  std::vector<bool> in_year(const LedgerFile& f, const std::vector<billing::LedgerEntry>& entries) const {
    // Callers look up an entry's flag by its place in the file, so the result must hold one flag
    // for each entry, also when no year was asked for.
    if (!year_) return std::vector<bool>(entries.size(), true);
    std::vector<bool> out;
    // The whole file's entries are passed together, because an entry whose date is no day takes
    // its year from the one before it.
    for (int y : entry_years(entries, f.year)) out.push_back(y == year_);
    return out;
  }

  // An entry's date that is no day is named, never written as a date.
  void name_undated(const LedgerFile& f, const std::vector<billing::LedgerEntry>& entries,
                    const std::vector<bool>& written, const char* instead) {
    // Needs the entries as they were read: their index gives both the number and the byte
    // reported, so this must run before any entry is dropped.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const billing::LedgerEntry& e = entries[i];
      // A bad date in an entry that is not exported is passed over in silence and does not change
      // the exit status.
      if (!written[i] || has_a_day(e, billing::kFileYearsMiddle)) continue;
      // Trailing blanks are cut first, so a field of spaces alone becomes empty and is reported as
      // no date.
      std::string typed = dos::slot_text(e.date);
      while (!typed.empty() && typed.back() == ' ') typed.pop_back();
      // A damaged file's control bytes never reach the terminal.
      for (char& ch : typed)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
      // Entries lie end to end from the file's start. For i = 2 this is two whole entries plus the
      // place of the date within the third, and the message calls it entry 3.
      const std::size_t at = i * sizeof e + offsetof(billing::LedgerEntry, date);
      skipped_.push_back(office_.shown(f.path) + ", byte " + std::to_string(at) + ": entry " + std::to_string(i + 1) +
                         (typed.empty() ? " has no date" : " has the date \"" + cp437_to_utf8(typed) + "\"") +
                         ", not MM/DD/YY of a real day: " + instead + ".");
    }
  }

  // The customers' names by number, read as a walk in number order asks
  // for them: none of them is held.
  class CustomerNames {
   public:
    // A customer file that cannot be opened is no error here: every name then comes out empty and
    // the journal is still written.
    explicit CustomerNames(const billing::Office& office) : file_(office.customer_file()) {
      opened_ = file_.open_for_reading().ok();
    }
    // Keeps just the last name, which is enough while one customer's files follow each other. The
    // reference returned is good until the next call with another number, so the caller copies it.
    const std::string& operator()(std::int32_t n) {
      if (n == number_) return name_;
      // Set before the read, so a record that cannot be read is remembered as nameless and not
      // tried again for the customer's next file.
      number_ = n;
      billing::CustomerRecord r;
      name_ = opened_ && file_.read(n, r).ok() ? dos::slot_text(r.name) : std::string();
      return name_;
    }

   private:
    billing::CustomerFile file_;
    bool opened_ = false;
    // No customer has this number, so the first call reads the file.
    std::int32_t number_ = -1;
    std::string name_;
  };

  // The ledgers a run of whole customers at a time (a customer's files are
  // never split between runs), each read on this thread and handed to
  // `give` once the run holds kLedgerRun entries; the last run too. With a
  // year, every file: a year's entries may stand in the next year's files.
  template <typename Give>
  bool each_run(Progress& progress, Give give, const std::function<void(const LedgerFile&, JournalLedger&)>& took) {
    // The last file of a customer may carry a run well past kLedgerRun; the limit is a least size,
    // not a greatest.
    progress.start("Exporting ledgers", static_cast<std::int64_t>(listing_.ledgers.size()));
    std::int64_t done = 0;
    std::vector<JournalLedger> run;
    std::size_t run_entries = 0;
    for (const LedgerFile& f : listing_.ledgers) {
      progress.update(++done);
      // With 2100 entries held, another file of customer 7 still joins customer 7's run, and the
      // first file of customer 8 starts a new one. This rests on the listing keeping a customer's
      // files together. A count this high also means the run is not empty, so back() is valid.
      if (run_entries >= kLedgerRun && f.customer != run.back().customer) {
        if (!give(std::move(run))) return false;
        // A moved-from vector has no promised contents; clearing it makes it a known empty one for
        // the next run.
        run.clear();
        run_entries = 0;
      }
      // This reference lasts only until the next emplace_back, which may move the ledgers, so took
      // must not keep it.
      JournalLedger& ledger = run.emplace_back();
      dos::Status s = office_.ledger(f).entries(ledger.entries);
      if (!s.ok()) return refuse(s);
      ledger.customer = f.customer;
      ledger.file_name = f.name;
      ledger.year = f.year;
      // Called before the entries are counted, because it may shorten them: a file of 500 entries
      // with 40 in the wanted year adds 40 to the run.
      took(f, ledger);
      run_entries += ledger.entries.size();
    }
    // An office without ledgers, or one whose last run has gone, leaves nothing here, and give is
    // never called with an empty run.
    return run.empty() || give(std::move(run));
  }

  // A run's rows as threads make them: CSV text, or a workbook's cells,
  // which this thread puts in the sheet.
  struct Rows {
    // One of the two is filled for a given export: csv when there is no sheet, cells when there is
    // one.
    std::string csv;
    std::vector<std::vector<std::string>> cells;
  };

  bool ledgers() {
    Progress progress(c_.err, c_.progress);
    if (kind_ == Kind::kJournal) {
      // The records without their mark are named first, as they always were.
      if (!each_customer(progress, [](std::int32_t, const billing::CustomerRecord&) { return true; })) return false;
      return journal(progress);
    }
    // This thread reads the ledgers; threads make their rows, written here in order.
    const bool sheet = sheet_ != nullptr;
    // The first function runs in the threads and captures only a copied bool, so it shares nothing
    // with this object. The second uses the sheet, the output and problem_, and so belongs to this
    // thread.
    dos::InOrder<std::vector<JournalLedger>, Rows> rows(
        spare_threads(kMostThreads),
        [sheet](std::vector<JournalLedger>& run) {
          Rows made;
          for (const JournalLedger& l : run)
            for (const billing::LedgerEntry& e : l.entries) {
              // The year's entries have been picked out before the run was handed over, so a row
              // is made for every entry found here.
              std::vector<std::string> values = ledger_values(l.customer, l.file_name, billing::kFileYearsMiddle, e);
              if (sheet) made.cells.push_back(std::move(values));
              else append_csv_row(made.csv, csv_fields(ledger_columns(), std::move(values)));
            }
          return made;
        },
        [&](Rows& made) {
          for (const std::vector<std::string>& values : made.cells)
            if (!sheet_->row(values, problem_)) return false;
          // A workbook's run has no CSV text, and neither has a run whose files hold nothing of
          // the wanted year; both skip the write.
          return made.csv.empty() || written(output_.write(made.csv));
        });
    // finish() comes after the last run is given and waits for the rows still being made; without
    // it the end of the export would be missing when the sheet or output is closed.
    return each_run(
               progress, [&](std::vector<JournalLedger> run) { return rows.give(std::move(run)); },
               [&](const LedgerFile& f, JournalLedger& l) {
                 // These are the flags of one file's entries, not the row maker outside. They are
                 // worked out on the whole file, before entries go, since dropping a neighbour
                 // could change the year an undated entry takes.
                 const std::vector<bool> rows = in_year(f, l.entries);
                 name_undated(f, l.entries, rows, "its row has no date");
                 // Moves the kept entries to the front in their order. With flags true, false,
                 // true the third entry goes to the second place, kept ends at 2 and the resize
                 // drops the rest.
                 std::size_t kept = 0;
                 for (std::size_t i = 0; i < l.entries.size(); ++i)
                   if (rows[i]) l.entries[kept++] = l.entries[i];
                 l.entries.resize(kept);
               }) &&
           rows.finish();
  }

  // This thread reads the ledgers; threads format them, each run of
  // customers with a writer of its own (so a customer's opening balance is
  // written once). The transactions go into date order as they come back,
  // and are written after the head, which declares every account they post to.
  struct Formatted {
    // What a thread makes of one run: its transactions, and the accounts they post to, still to be
    // declared.
    std::string text;
    std::vector<std::string> accounts;
  };
  bool journal(Progress& progress) {
    // Both stores hold their text in memory up to a budget and then use a work file in the
    // temporary folder, so a large journal does not have to fit in memory.
    DateOrder order(&p_, temporary_folder(p_));
    Spool receivables(&p_, temporary_folder(p_));
    dos::InOrder<std::vector<JournalLedger>, Formatted> format(
        spare_threads(kMostThreads),
        [](std::vector<JournalLedger>& run) {
          // A writer local to the call lets threads format runs side by side without sharing
          // balances or account lists.
          JournalWriter w;
          for (const JournalLedger& l : run) w.add(l);
          return Formatted{w.take(), w.take_accounts()};
        },
        [&](Formatted& f) {
          // Declarations and transactions come back together but belong in different parts of the
          // journal, so each goes to its own store.
          for (const std::string& a : f.accounts)
            if (!receivables.add(account_declaration(a))) return refuse(receivables.problem());
          return order.add(f.text) || refuse(order.problem());
        });
    CustomerNames names(office_);
    const bool read = each_run(
        progress, [&](std::vector<JournalLedger> run) { return format.give(std::move(run)); },
        [&](const LedgerFile& f, JournalLedger& l) {
          // The flags serve only to choose which bad dates to name. Unlike ledgers(), no entry is
          // dropped here: the writer gets them all along with only_year, as the balance owed
          // before the year comes from earlier entries.
          name_undated(f, l.entries, in_year(f, l.entries),
                       "the journal dates it as the entry before it (a first entry January 1)");
          // Looked up on the reading thread and copied into the ledger, because CustomerNames has
          // one open file and one remembered name that threads could not share.
          l.customer_name = names(f.customer);
          l.only_year = year_;
        });
    // The reason is already in problem_. Nothing has gone to the output yet, so a ledger that
    // cannot be read leaves no half journal even on standard output.
    if (!read || !format.finish()) return false;
    const std::string unwritten = output_.name() + " could not be written.";
    // The journal's parts follow in fixed order: the start of the head, the account declarations,
    // the end of the head, then the dated transactions.
    if (!output_.write(journal_head_start({dos::slot_text(office_.record().business_name), iso_today(p_)})))
      return refuse(unwritten);
    // Both stores return false for a failed output as well as for their own work file; wrote tells
    // which it was, so that the message names the right one. It is still true when the second
    // store begins, since the first has then passed on every piece.
    bool wrote = true;
    if (!receivables.write([&](const std::string& piece) { return wrote = output_.write(piece); }))
      return refuse(wrote ? receivables.problem() : unwritten);
    if (!output_.write(journal_head_end())) return refuse(unwritten);
    if (!order.write([&](const std::string& piece) { return wrote = output_.write(piece); }))
      return refuse(wrote ? order.problem() : unwritten);
    return true;
  }

  ToolContext& c_;
  dos::Platform& p_;
  Kind kind_;
  Form form_;
  int year_;
  Output output_;
  std::unique_ptr<XlsxSheet> sheet_;
  // Held as const: the export has no way through this member to change the office.
  const billing::Office& office_;
  billing::DataListing listing_;
  std::string problem_, row_;
  // Messages for records and dates that could not be used, in the order met; one is enough to make
  // the status 1.
  std::vector<std::string> skipped_;
};

}  // namespace

// Returns the first fault found, as text to show, or an empty string when the options fit
// together. run_export relies on this having been asked first.
std::string export_usage_fault(const Arguments& a) {
  if (!a.words.empty()) return "there is nothing to name here but options: " + a.words[0];
  // Each has() counts as 0 or 1, so a sum of 0 means nothing was chosen and 2 or 3 that the choice
  // is not clear.
  if (a.has("customers") + a.has("ledgers") + a.has("journal") != 1)
    return "say what to export: --customers, --ledgers or --journal.";
  if (a.has("year") && a.has("customers")) return "--year goes with --ledgers or --journal.";
  if (a.has("journal") && (a.has("xlsx") || a.has("bom"))) return "the journal is plain text: --xlsx and --bom go with --customers or --ledgers.";
  if (a.has("xlsx") && a.has("bom")) return "--bom goes with CSV; a workbook has none.";
  // year_of gives 0 for every refusal, so the form is tested again to pick the message: 1950 is a
  // well-formed year outside the range, while 199 or abc is no year at all.
  if (a.has("year") && !year_of(a.value("year"))) {
    const std::string typed = a.value("year");
    if ((typed.size() == 2 || typed.size() == 4) && typed.find_first_not_of("0123456789") == std::string::npos)
      return "--year " + typed + ": the files' years have two digits, which stand for " +
             std::to_string(billing::kFirstFileYear) + " to " + std::to_string(billing::kLastFileYear) +
             "; the office holds no other year.";
    return "--year takes a year, as 95 or 1995.";
  }
  return "";
}

// Takes the arguments as already checked: without --customers or --ledgers it is the journal, and
// a year of 0 stands for all years.
int run_export(const Arguments& a, ToolContext& c) {
  Kind kind = a.has("customers") ? Kind::kCustomers : a.has("ledgers") ? Kind::kLedgers : Kind::kJournal;
  Form form = a.has("xlsx") ? Form::kXlsx : a.has("bom") ? Form::kCsvWithBom : Form::kCsv;
  return Export(c, kind, a.has("year") ? year_of(a.value("year")) : 0, a.value("output"), form).run();
}

}  // namespace datatools
