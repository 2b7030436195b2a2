#include "datatools/import.h"

#include <cstdio>
#include <memory>
#include <set>

#include "datatools/customer_import.h"
#include "stores/customer_store.h"

namespace datatools {

const char* const kImportManual =
    "NAME\n"
    "    tallowby import - customers from a spreadsheet\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby import customers FILE.csv [--dry-run] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Adds the customers of a spreadsheet saved as CSV (UTF-8) to the\n"
    "    office, after the customers it has. The first row names the\n"
    "    columns, in any order and any letter case: name, sort name, active,\n"
    "    street, city, state, zip, country, phone, maintainer, monthly charge,\n"
    "    comments, email. A column that is not there is empty; a column of another\n"
    "    name is a fault (number, start date and stop date, which the export\n"
    "    writes, are passed over: a new customer gets its own). A street may\n"
    "    have two lines and the comments four, as line breaks in the cell.\n"
    "\n"
    "    Every row is checked as the customer form checks what is typed:\n"
    "    each text no longer than its field, active Y or N (empty is N), the\n"
    "    monthly charge from 0.00 to 9999.99 (empty is 0), an e-mail address\n"
    "    of the form name@example.com (no blanks; empty is none), a name in every\n"
    "    row, and only letters the program can store. Customers are numbered\n"
    "    on from the last one; a file that would number them past 999999, as\n"
    "    far as the customer form goes, is a fault too. Every fault is listed\n"
    "    with its line; a file with any fault imports nothing. Mend the\n"
    "    lines named and import again. A number whose ledgers are still in\n"
    "    the data folder, of a customer the customer file no longer has,\n"
    "    goes to no new customer, who would take over that balance and\n"
    "    history: such a file imports nothing either, and the ledgers are\n"
    "    named.\n"
    "\n"
    "    A sound file is added in one step, all of it or nothing, and the\n"
    "    index is rebuilt, so the new customers are found by letter at once.\n"
    "    Sort names and maintainers are capitalised, and each customer starts\n"
    "    (or, inactive, stops) today, as when added on the customer form.\n"
    "    The import has the data folder alone: it does not start while a\n"
    "    billing program (or another command) is at work on the data, but\n"
    "    says so and stops, or waits with --wait. --dry-run writes nothing\n"
    "    and runs beside anything.\n"
    "\n"
    "OPTIONS\n"
    "    -n, --dry-run\n"
    "           check the file only; write nothing\n"
    "\n"
    "EXIT STATUS\n"
    "    0  imported (or, with --dry-run, the file may be imported)\n"
    "    1  not imported: the faults or the reason are on standard error\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby import customers old-list.csv --dry-run\n"
    "    tallowby -C /srv/office import customers old-list.csv\n";

namespace {

std::string today_text(dos::Platform& p) {
  std::tm t = p.local_time(p.now());
  char b[48];
  std::snprintf(b, sizeof b, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
  return b;
}

std::string plural(std::size_t n, const std::string& one) {
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

class Import {
 public:
  // Under the data folder's lock for writing, which the runner takes (none
  // for a dry run).
  Import(ToolContext& c, std::string file, bool dry_run)
      : c_(c), p_(c.platform), file_(std::move(file)), dry_run_(dry_run), office_(*c.office) {}

  int run() {
    if (p_.file_kind(file_) != dos::FileKind::kRegular) return fail(file_ + " cannot be read.");
    std::int32_t first = 0;
    {
      billing::CustomerFile file = office_.customer_file();
      dos::Status s = file.open_for_reading();
      if (!s.ok() && !s.is_not_found()) return fail(s, "Nothing was imported.");
      first = file.highest() + 1;
    }
    // The file is read as a stream, a block at a time, each time from its start.
    std::unique_ptr<dos::File> in;
    dos::Status unread;
    auto open = [&]() -> CsvReader::Source {
      auto opened = p_.open(file_, dos::kRead);
      if (opened.ok()) in = std::move(opened).value();
      else unread = opened.status();
      return [&](char* buffer, std::size_t size) -> long {
        if (!in) return -1;
        dos::Result<std::size_t> n = in->read(buffer, size);
        if (n.ok()) return static_cast<long>(*n);
        unread = n.status();
        return -1;
      };
    };
    CustomerImport sheet = read_customer_csv(open, today_text(p_), first);
    in.reset();
    if (!unread.ok()) return fail(file_ + " cannot be read: " + unread.to_string() + ".");
    if (!sheet.faults.empty()) {
      for (const ImportFault& f : sheet.faults) c_.err << file_ << ": " << fault_text(f) << "\n";
      return fail(plural(sheet.faults.size(), "fault") + " in " + file_ +
                  "; nothing was imported. Mend the lines named and import again.");
    }
    if (sheet.customers.empty()) {
      c_.out << file_ << " holds no customers; nothing was imported.\n";
      return kExitDone;
    }
    if (std::string why = numbers_not_free(first, sheet.customers.size()); !why.empty()) return fail(why);
    if (dry_run_) {
      c_.out << "All " << plural(sheet.customers.size(), "customer") << " of " << file_
             << " may be imported; nothing was written (--dry-run).\n";
      return kExitDone;
    }
    return write(sheet);
  }

 private:
  int fail(const std::string& why) {
    c_.err << "tallowby import: " << why << "\n";
    return kExitFailed;
  }
  int fail(const dos::Status& s, const std::string& then) {
    return fail(office_.shown(s.path()) + ": " + s.to_string() + ". " + then);
  }

  // Why the numbers the new customers would get are not free: ledgers of
  // customers no longer in the customer file (a record lost) are there,
  // which they would take over, balances and histories. Empty when free.
  std::string numbers_not_free(std::int32_t first, std::size_t count) {
    const std::int32_t last = first + static_cast<std::int32_t>(count) - 1;
    std::vector<billing::LedgerFile> ledgers;
    if (dos::Status s = office_.ledgers_of(first, last, ledgers); !s.ok())
      return "the data folder " + office_.data_folder() + " cannot be read (" + s.to_string() +
             "), so the numbers the new customers would get cannot be looked at. Nothing was imported.";
    if (ledgers.empty()) return "";
    std::set<std::int32_t> numbers;
    std::string names;
    for (std::size_t i = 0; i < ledgers.size(); ++i) {
      numbers.insert(ledgers[i].customer);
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
    if (size % static_cast<std::int64_t>(sizeof(billing::CustomerRecord)) != 0) {
      why = office_.shown(file.path()) + " ends in a torn tail, which adding customers would drop. Run tallowby check --repair "
                          "first: it keeps the tail beside the file.";
      return false;
    }
    billing::CustomerRecord r;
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

  int write(const CustomerImport& sheet) {
    billing::CustomerFile file = office_.customer_file();
    if (dos::Status s = file.open(); !s.ok()) return fail(s, "Nothing was imported.");
    std::string why;
    if (!sound(file, why)) return fail(why + " Nothing was imported.");
    const std::vector<billing::CustomerRecord>& records = sheet.customers;
    std::int32_t first = 0;
    if (dos::Status s = file.append_all(records, &first); !s.ok())
      return fail(s, "Nothing was imported; the customer file is as it was.");
    const std::int32_t last = first + static_cast<std::int32_t>(records.size()) - 1;
    const std::string added = "Imported " + plural(records.size(), "customer") + " from " + file_ + " as numbers " +
                              std::to_string(first) + " to " + std::to_string(last);
    billing::IndexRebuild rebuilt(office_);
    if (dos::Status s = office_.rebuild_index(file, &rebuilt); !s.ok()) {
      c_.out << added << ".\n";
      return fail("the index could not be rebuilt (" + office_.shown(s.path()) + ": " + s.to_string() +
                  "), so the new customers are not yet found by letter: run tallowby check --repair, or Index "
                  "build in the billing program.");
    }
    c_.out << added << "; the index was rebuilt (" << plural(rebuilt.lines(), "customer") << ").\n";
    return kExitDone;
  }

  ToolContext& c_;
  dos::Platform& p_;
  std::string file_;
  bool dry_run_;
  const billing::Office& office_;
};

}  // namespace

std::string import_usage_fault(const Arguments& a) {
  if (a.words.empty() || a.words[0] != "customers")
    return "what to import? Only customers: tallowby import customers FILE.csv";
  return a.words.size() != 2 ? "name one file: tallowby import customers FILE.csv" : "";
}

int run_import(const Arguments& a, ToolContext& c) { return Import(c, a.words[1], a.has("dry-run")).run(); }

}  // namespace datatools
