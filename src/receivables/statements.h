// Statements of account: for a customer, the business's heading, the
// customer's address where the bill puts it (for a window envelope), the
// balance the day before the period, every entry of the period with its
// running balance, the balance at its end, the aging of that balance and
// the amount due; a reminder adds the text for the age of the oldest
// charge owed. One statement's pages are made on their own, so that a
// statement is one PDF as readily as one run of all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/status.h"
#include "receivables/aging.h"
#include "receivables/customers.h"
#include "receivables/settings.h"
#include "stores/customer_store.h"
#include "stores/printed.h"
#include "stores/records.h"

namespace receivables {

struct StatementRequest {
  Day from = 0, to = 0;  // the period, both days in it
  enum class Who { kActive, kOwing, kAll, kChosen } who = Who::kActive;
  std::vector<std::int32_t> customers;  // kChosen
  // Reminders: only customers owing more than `over_days` past due at
  // `to`, each with the text for its oldest charge.
  const Reminders* reminders = nullptr;
  int over_days = 30;
};

struct Statement {
  std::int32_t customer = 0;
  std::string name, sort_name;  // code page 437
  std::int64_t opening = 0, charges = 0, credits = 0, closing = 0;
  Aging aging;
  std::vector<std::string> address;  // the lines above the entries
  std::vector<std::string> body;     // the entries and what follows them
  // The pages as the printer gets them.
  std::string pages(const billing::HeadingLines& heading) const;
};

// A customer's statement, from an account read from the year of `from`
// (and last year, for the aging) on.
Statement make_statement(const billing::CustomerRecord& record, std::int32_t customer, const Account& account,
                         const StatementRequest& request, int due_day, Day today);

// The statements the request asks for, one at a time by customer number,
// as a reader of them (the renderer, a mailer) takes them. The statements
// ahead are read and made by threads beside the reader's
// (Books::reading_threads), and come out in order, as one reader's.
class StatementWalk {
 public:
  StatementWalk(const Books& books, const StatementRequest& request, int due_day, const ProgressFn& progress = {});
  ~StatementWalk();
  // The next statement; `done` once there is none left. An error when a
  // file could not be read. Records that lack their mark are passed over
  // and named in notes().
  dos::Status next(Statement& out, bool& done);
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  struct Run;
  struct Ahead;
  // The next run of wanted customer records; done once the file is walked.
  void read_records(Run& run);
  // The statements of a run, as a reading thread makes them.
  void make_statements(Run& run) const;

  const Books& books_;
  const StatementRequest& request_;
  int due_day_;
  ProgressFn progress_;
  billing::CustomerFile file_;
  bool opened_ = false;
  std::int32_t next_ = 0;
  int first_year_ = 0, from_year_ = 0;
  std::vector<std::string> notes_;
  std::unique_ptr<Ahead> ahead_;
};

// "<number>-<sort name>.pdf" as a file name: letters and digits of the
// sort name (accented ones as their plain letter), a - for each run of
// anything else; never empty, never beginning with - or ., no /.
std::string statement_file_name(std::int32_t customer, const std::string& sort_name);

}  // namespace receivables
