/*
 * Reads a customer sheet, checks the whole of it, and then appends its customers to the customer
 * file in one call. run() gets the input into in_ in a form that can be read again from its start;
 * import() gathers the existing customers, has the sheet checked against them and looks at the
 * numbers to be given out; write() appends and rebuilds the index. A step that cannot go on
 * returns through fail(), which prints the reason and gives the exit status. Writing needs the
 * data folder's lock, which import() takes itself when the run began without one.
 */
#include "datatools/import.h"

#include <cstdio>
#include <memory>
#include <set>
#include <unordered_map>

#include "datatools/customer_import.h"
#include "datatools/xlsx_reader.h"
#include "dos/drives.h"
#include "stores/customer_store.h"

namespace datatools {

// The column names, limits and exit statuses told here are kept by code elsewhere, so a change to
// either needs the other. The long option names are those run_import asks for.
const char* const kImportManual =
    "NAME\n"
    "    tallowby import - customers from a spreadsheet\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby import customers FILE|- [--dry-run] [--allow-duplicates] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Adds the customers of a spreadsheet to the office, after the\n"
    "    customers it has. FILE is an xlsx workbook (its first sheet) or CSV\n"
    "    text in UTF-8, with commas, semicolons or tabs between the fields\n"
    "    (told from the first line); - reads it from standard input, and a\n"
    "    FIFO or the shell's <(...) is read as well (each kept whole first).\n"
    "\n"
    "    The first row names the columns, in any order, whatever the letter\n"
    "    case, blanks and signs (Sort Name, sort_name, Monthly Charge ($)):\n"
    "    name, sort name, active, street, city, state, zip, country, phone,\n"
    "    maintainer, monthly charge, comments, email; or the form's lines one\n"
    "    by one, street 1, street 2, comment 1 to comment 4. Common other\n"
    "    names are known too: customer name, address, zip code, postal code,\n"
    "    province, telephone, notes, service charge and more. A column that\n"
    "    is not there is empty, but without an active column every customer\n"
    "    is active (the summary says so). A column of another name is a\n"
    "    fault (number, start date and stop date, which the export writes,\n"
    "    are passed over: a new customer gets its own). A street may have\n"
    "    two lines and the comments four, as line breaks in the cell.\n"
    "\n"
    "    Every row is checked as the customer form checks what is typed:\n"
    "    each text no longer than its field, active Y or N (empty is N), the\n"
    "    monthly charge from 0.00 to 9999.99 (25, 1,234.50 or $42.50; empty\n"
    "    is 0), an e-mail address of the form name@example.com (no blanks;\n"
    "    empty is none), a name in every row, and only letters the program\n"
    "    can store.\n"
    "    Customers are numbered on from the last one; a file that would\n"
    "    number them past 999999, as far as the customer form goes, is a\n"
    "    fault too. Every fault is listed with its line; a file with any\n"
    "    fault imports nothing. Mend the lines named and import again. A\n"
    "    number whose ledgers are still in the data folder, of a customer the\n"
    "    customer file no longer has, goes to no new customer, who would take\n"
    "    over that balance and history: such a file imports nothing either,\n"
    "    and the ledgers are named.\n"
    "\n"
    "    A row with the name, street and ZIP of a customer the office has,\n"
    "    or of a row above it, is likely the same customer: it is named and\n"
    "    left out, so that a file imported twice adds nobody twice.\n"
    "    --allow-duplicates imports such rows all the same. Where the\n"
    "    office's own ZIP is a US one, a customer's ZIP of fewer than five\n"
    "    digits is named (a spreadsheet that took 02134 for a number leaves\n"
    "    2134); it is imported as it stands.\n"
    "\n"
    "    A sound file is added in one step, all of it or nothing, and the\n"
    "    index is rebuilt, so the new customers are found by letter at once.\n"
    "    Sort names and maintainers are capitalised, and each customer starts\n"
    "    (or, inactive, stops) today, as when added on the customer form. An\n"
    "    office whose data folder is not there yet gets it, as the billing\n"
    "    program makes it.\n"
    "    The import has the data folder alone: it does not start while a\n"
    "    billing program (or another command) is at work on the data, but\n"
    "    says so and stops, or waits with --wait. --dry-run writes nothing\n"
    "    and runs beside anything.\n"
    "\n"
    "OPTIONS\n"
    "    -n, --dry-run\n"
    "           check the file only; write nothing\n"
    "    --allow-duplicates\n"
    "           import the rows that look like customers already there\n"
    "\n"
    "EXIT STATUS\n"
    "    0  imported (or, with --dry-run, the file may be imported)\n"
    "    1  not imported: the faults or the reason are on standard error\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby import customers old-list.xlsx --dry-run\n"
    "    tallowby -C /srv/office import customers old-list.csv\n"
    "    tallowby -C /srv/old export --customers | tallowby import customers -\n";

namespace {

// Gives MM/DD/YY. tm_mon counts from 0 and tm_year from 1900, so 7 March 2005 (2, 7, 105) becomes
// "03/07/05".
std::string today_text(dos::Platform& p) {
  std::tm t = p.local_time(p.now());
  char b[48];
  std::snprintf(b, sizeof b, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
  return b;
}

// Only adds an "s", so it suits words such as "fault" and "customer"; 0 takes the plural too.
std::string plural(std::size_t n, const std::string& one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// Standard input is kept in a work file first; no list of customers is near this.
constexpr std::int64_t kMostInput = std::int64_t{1} << 30;

// The first bytes of an Excel workbook of before 2007 (an OLE compound file).
const char kOldWorkbook[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Serves one run: in_ is filled once and then read to its end. The context, its platform and its
// office are held by reference and must outlive the object, and c.office must be set, as the
// constructor follows it.
class Import {
 public:
  // Under the data folder's lock for writing, which the runner takes (none
  // for a dry run).
  Import(ToolContext& c, std::string file, bool dry_run, bool allow_duplicates)
      : c_(c),
        p_(c.platform),
        path_(std::move(file)),
        file_(path_ == "-" ? "standard input" : path_),
        dry_run_(dry_run),
        allow_duplicates_(allow_duplicates),
        office_(*c.office) {}

  int run() {
    if (path_ == "-") {
      // Read twice (checked, then taken), so kept whole first.
      std::string problem;
      // A null result means the input could not be kept, and problem then holds the sentence to
      // print.
      in_ = spool_input(c_, kMostInput, problem);
      if (!in_) return fail(problem + " Nothing was imported.");
      return import();
    }
    switch (p_.file_kind(path_)) {
      case dos::FileKind::kDirectory: return fail(file_ + " is a folder; name the sheet's file in it.");
      case dos::FileKind::kOther: return fail(file_ + " is no file a sheet can be read from.");
      case dos::FileKind::kDevice: {
        // A FIFO or a shell's <(...) is read once, so kept whole first too.
        std::string problem;
        in_ = spool_file(c_, path_, kMostInput, problem);
        if (!in_) return fail(problem + " Nothing was imported.");
        return import();
      }
      // Other kinds go on to the plain open below, whose status supplies the message if it fails.
      default: break;
    }
    auto opened = p_.open(path_, dos::kRead);
    if (!opened.ok()) return fail(file_ + " cannot be read: " + opened.status().to_string() + ".");
    in_ = std::move(opened).value();
    return import();
  }

 private:
  // The order matters: existing customers are read before the sheet, since its rows are compared
  // with them, and everything that can refuse the sheet comes before the data folder is made or a
  // record is written.
  int import() {
    ImportRules rules;
    rules.today = today_text(p_);
    rules.allow_duplicates = allow_duplicates_;
    rules.us_zips = us_zip_office(office_.record());
    std::unordered_map<std::uint64_t, std::int32_t> existing;
    // The map is still empty here and is filled below. The rules hold its address, so it must live
    // until read_customer_sheet has returned.
    rules.existing = &existing;
    {
      // The inner block ends this CustomerFile before write() opens another on the same file.
      billing::CustomerFile file = office_.customer_file();
      dos::Status s = file.open_for_reading();
      // An office without a customer file yet is no failure. s stays not ok in that case, so the
      // loop below reads nothing.
      if (!s.ok() && !s.is_not_found()) return fail(s, "Nothing was imported.");
      // With 41 as the highest number, the first new customer is checked as 42.
      rules.first_number = file.highest() + 1;
      billing::CustomerRecord r;
      // Skipped when duplicates are allowed, as nothing would be compared. A record that cannot be
      // read is passed over here; sound() refuses it before anything is written. emplace keeps the
      // first entry for a key, so of two alike customers the lower number is remembered.
      for (std::int32_t n = 0; s.ok() && !allow_duplicates_ && n <= file.highest(); ++n)
        if (file.read(n, r).ok()) existing.emplace(duplicate_key(r), n);
    }

    // The kind of file is told from its first bytes, not its name, so standard input works too. A
    // file shorter than eight bytes leaves a shorter string, which cannot equal the old workbook's
    // mark.
    std::string first(8, '\0');
    dos::Result<std::size_t> got = in_->read(first.data(), first.size());
    if (!got.ok()) return fail(file_ + " cannot be read: " + got.status().to_string() + ".");
    first.resize(*got);
    const bool workbook = looks_like_zip(first);
    if (first == std::string(kOldWorkbook, 8))
      return fail(file_ + " is an Excel 97-2003 workbook (.xls), which the import does not read: save it as xlsx or "
                          "CSV.");
    // Without this a file named as a workbook but holding something else would be read as CSV and
    // give a list of puzzling faults.
    if (!workbook && (dos::ends_with_ignoring_case(file_, ".xlsx") || dos::ends_with_ignoring_case(file_, ".xlsm")))
      return fail(file_ + " is not an xlsx workbook (it is no zip package); nothing was imported.");

    // The file is read as a stream, a block at a time, each time from its start.
    dos::Status unread;
    // Each call gives a fresh reader on the same in_, set back to the start, so two readers must
    // not be used in turns. The readers refer to in_ and to locals of import() and must not
    // outlive it.
    auto open = [&]() -> std::unique_ptr<SheetRows> {
      // Also undoes the read of the first eight bytes above. unread keeps the first failure, the
      // one nearest the cause.
      if (dos::Status s = in_->seek(0); !s.ok() && unread.ok()) unread = s;
      if (workbook) return std::make_unique<XlsxReader>(*in_);
      return std::make_unique<CsvReader>(
          [&](char* buffer, std::size_t size) -> long {
            // The reader takes a plain count, with no room for a status, so the failure is kept in
            // unread and -1 tells the reader to stop.
            dos::Result<std::size_t> n = in_->read(buffer, size);
            if (n.ok()) return static_cast<long>(*n);
            if (unread.ok()) unread = n.status();
            return -1;
          },
          CsvReader::kFindSeparator);
    };
    CustomerImport sheet = read_customer_sheet(open, rules);
    // Looked at before the faults: a read that broke off may leave a sheet that seems complete but
    // lacks rows, or show faults the file does not have.
    if (!unread.ok()) return fail(file_ + " cannot be read: " + unread.to_string() + ".");
    if (!sheet.faults.empty()) {
      for (const ImportFault& f : sheet.faults) c_.err << file_ << ": " << fault_text(f) << "\n";
      return fail(plural(sheet.faults.size(), "fault") + " in " + file_ +
                  "; nothing was imported. Mend the lines named and import again.");
    }
    // Duplicates and warnings are named on standard error but stop nothing; the customers that
    // remain are still imported.
    for (const ImportFault& f : sheet.duplicates) c_.err << file_ << ": " << fault_text(f) << "\n";
    for (const ImportFault& f : sheet.warnings) c_.err << file_ << ": " << fault_text(f) << "\n";
    const std::string left_out =
        sheet.duplicates.empty()
            ? ""
            : plural(sheet.duplicates.size(), "likely duplicate") + " left out (--allow-duplicates imports them)";
    // Ends with the status for success, so importing the same file a second time is no failure.
    // With three rows left out it says "holds no new customers: 3 likely duplicates left out".
    if (sheet.customers.empty()) {
      c_.out << file_ << " holds no " << (sheet.duplicates.empty() ? "" : "new ") << "customers"
             << (left_out.empty() ? "" : ": " + left_out) << "; nothing was imported.\n";
      return kExitDone;
    }
    // Stands before the dry run's return, so that --dry-run reports taken numbers as well.
    if (std::string why = numbers_not_free(rules.first_number, sheet.customers.size()); !why.empty())
      return fail(why);
    const std::string active = sheet.active_column ? "" : ", all active (the sheet has no active column)";
    // "All" is said only when no row was left out: "All 12 customers of list.csv may be imported".
    if (dry_run_) {
      c_.out << (left_out.empty() ? "All " : "") << plural(sheet.customers.size(), "customer") << " of " << file_
             << " may be imported" << active << (left_out.empty() ? "" : "; " + left_out)
             << "; nothing was written (--dry-run).\n";
      return kExitDone;
    }
    // A dry run has already returned, so it never comes here to make a folder or take a lock.
    if (!office_.holds_lock()) {
      // No data folder yet: made as the billing program makes it, then locked.
      if (dos::Status s = office_.make_data_folder(); !s.ok()) return fail(s, "Nothing was imported.");
      // Another program can take the lock between the making of the folder and this call, so a
      // busy answer is possible even for a new folder.
      dos::Status s = office_.lock(billing::Office::LockKind::kWriting, c_.wait_seconds);
      if (s.is_busy()) return fail(data_folder_in_use(office_, true));
      if (!s.ok()) return fail(s, "Nothing was imported.");
    }
    return write(sheet, active, left_out);
  }

  // Returns the failing status, so a caller can print and leave in one statement.
  int fail(const std::string& why) {
    c_.err << "tallowby import: " << why << "\n";
    return kExitFailed;
  }
  // The text in `then` follows a full stop and must be a sentence of its own.
  int fail(const dos::Status& s, const std::string& then) {
    return fail(office_.shown(s.path()) + ": " + s.to_string() + ". " + then);
  }

  // Why the numbers the new customers would get are not free: ledgers of
  // customers no longer in the customer file (a record lost) are there,
  // which they would take over, balances and histories. Empty when free.
  std::string numbers_not_free(std::int32_t first, std::size_t count) {
    // The last number is included: first 42 and count 3 give 44. count is at least 1, as import()
    // has returned already for an empty list.
    const std::int32_t last = first + static_cast<std::int32_t>(count) - 1;
    std::vector<billing::LedgerFile> ledgers;
    // A folder that cannot be searched counts as not free, since ledgers might be there unseen.
    if (dos::Status s = office_.ledgers_of(first, last, ledgers); !s.ok())
      return "the data folder " + office_.data_folder() + " cannot be read (" + s.to_string() +
             "), so the numbers the new customers would get cannot be looked at. Nothing was imported.";
    if (ledgers.empty()) return "";
    // A customer may have several ledgers; the set names each number once, in rising order.
    std::set<std::int32_t> numbers;
    std::string names;
    for (std::size_t i = 0; i < ledgers.size(); ++i) {
      numbers.insert(ledgers[i].customer);
      // At most six paths are written out: eight ledgers give six names "and 2 more".
      if (i < 6) names += (i ? ", " : "") + office_.shown(ledgers[i].path);
    }
    if (ledgers.size() > 6) names += " and " + std::to_string(ledgers.size() - 6) + " more";
    std::string which;
    for (std::int32_t n : numbers) which += (which.empty() ? "" : ", ") + std::to_string(n);
    return "the data folder still holds ledgers of customer " + std::string(numbers.size() == 1 ? "number " : "numbers ") +
           which + " (" + names + "), which the customer file no longer has: " +
           (count == 1 ? "the new customer would get number " + std::to_string(first)
                       : "the new customers would get the numbers " + std::to_string(first) + " to " + std::to_string(last)) +
           " and take over those balances and histories. Put CUSTOMER.DAT back from a backup, or move those ledgers "
           "out of the data folder first. Nothing was imported.";
  }

  // What a customer file must be before customers are added after its last.
  bool sound(billing::CustomerFile& file, std::string& why) {
    dos::Result<std::int64_t> sized = office_.size(file.path());
    if (!sized.ok()) {
      why = office_.shown(file.path()) + " cannot be read: " + sized.status().to_string() + ".";
      return false;
    }
    const std::int64_t size = *sized;
    // Records are of one fixed size, so a remainder means the file ends in part of a record.
    if (size % static_cast<std::int64_t>(sizeof(billing::CustomerRecord)) != 0) {
      why = office_.shown(file.path()) + " ends in a torn tail, which adding customers would drop. Run tallowby check --repair "
                          "first: it keeps the tail beside the file.";
      return false;
    }
    billing::CustomerRecord r;
    // Reads every record up to the highest, as one bad record anywhere before the new ones is
    // enough to refuse. The lost mark is told apart from other failures because it needs a
    // different remedy.
    for (std::int32_t n = 0; n <= file.highest(); ++n) {
      dos::Status s = file.read(n, r);
      if (s.is_corruption()) {
        why = "customer " + std::to_string(n) + " of " + office_.shown(file.path()) +
              " lacks its record mark: the billing program reads no customer after it, so it would not see the "
              "new ones. Run tallowby check and have the record mended first.";
        return false;
      }
      if (!s.ok()) {
        why = office_.shown(s.path()) + " cannot be read: " + s.to_string() + ".";
        return false;
      }
    }
    return true;
  }

  // The file is opened and checked by sound() before the append, and the index is rebuilt after
  // it, from the same open file, so that it takes in the new records.
  int write(const CustomerImport& sheet, const std::string& active, const std::string& left_out) {
    billing::CustomerFile file = office_.customer_file();
    if (dos::Status s = file.open(); !s.ok()) return fail(s, "Nothing was imported.");
    std::string why;
    if (!sound(file, why)) return fail(why + " Nothing was imported.");
    const std::vector<billing::CustomerRecord>& records = sheet.customers;
    std::int32_t first = 0;
    // The numbers reported come from append_all through first, not from the number worked out when
    // the sheet was checked.
    if (dos::Status s = file.append_all(records, &first); !s.ok())
      return fail(s, "Nothing was imported; the customer file is as it was.");
    const std::int32_t last = first + static_cast<std::int32_t>(records.size()) - 1;
    const std::string numbers = first == last ? " as number " + std::to_string(first)
                                              : " as numbers " + std::to_string(first) + " to " + std::to_string(last);
    const std::string added = "Imported " + plural(records.size(), "customer") + " from " + file_ + numbers + active +
                              (left_out.empty() ? "" : "; " + left_out);
    billing::IndexRebuild rebuilt(office_);
    // From here the customers are in the file, so a failure must not say that nothing was
    // imported. What was added goes to standard output and the reason to standard error, with the
    // failing status. Running the same import again would find the rows as duplicates and not
    // rebuild the index.
    if (dos::Status s = office_.rebuild_index(file, &rebuilt); !s.ok()) {
      c_.out << added << ".\n";
      return fail("the index could not be rebuilt (" + office_.shown(s.path()) + ": " + s.to_string() +
                  "), so the new customers are not yet found by letter: run tallowby check --repair, or Index "
                  "build in the billing program.");
    }
    // The count in brackets is the lines of the rebuilt index, not the customers just added.
    c_.out << added << "; the index was rebuilt (" << plural(rebuilt.lines(), "customer") << ").\n";
    return kExitDone;
  }

  ToolContext& c_;
  dos::Platform& p_;
  // Must stay declared before file_: members are initialised in the order they are declared, and
  // file_ is made from path_.
  std::string path_;  // as given; "-" is standard input
  std::string file_;  // as messages name it
  bool dry_run_, allow_duplicates_;
  billing::Office& office_;
  std::unique_ptr<dos::File> in_;
};

}  // namespace

// Gives an empty string when the words are right. The tests go in order, as words[0] and words[1]
// may be looked at only once the count is known.
std::string import_usage_fault(const Arguments& a) {
  if (a.words.empty() || a.words[0] != "customers")
    return "what to import? Only customers: tallowby import customers FILE";
  if (a.words.size() != 2) return "name one file: tallowby import customers FILE";
  return a.words[1].empty() ? "a file name cannot be empty" : "";
}

// Uses words[1] without a test, so import_usage_fault must have found no fault in the same
// arguments first.
int run_import(const Arguments& a, ToolContext& c) {
  return Import(c, a.words[1], a.has("dry-run"), a.has("allow-duplicates")).run();
}

}  // namespace datatools
