// The receivables from the print menu (F2): the aging, the statements and
// the reminders printed to the port as the other reports are (a PDF
// beside a run into a capture folder), from the receivables library the
// tool's commands use too.
#include <string>

#include "frame/app.h"
#include "frame/month_end_gate.h"
#include "receivables/aging_report.h"
#include "receivables/statements.h"
#include "reports/handlers.h"
#include "reports/print_run.h"
#include "stores/ledger_date.h"
#include "stores/printed.h"

namespace billing {

namespace {

// The office as the receivables read it, on today's clock.
struct ProgramBooks {
  explicit ProgramBooks(App& app)
      : books{app.office, history_year(app), today(app), app.reading_threads},
        heading(heading_lines(app.config.record)),
        due_day(receivables::due_day_of(app.config.record)) {}

  // std::stoi throws on a text that does not begin with a number, so both years must hold digits
  // before a report starts.
  static int history_year(App& app) {
    const int year4 = std::stoi(app.date.current_year4);
    return nearest_year(std::stoi(app.date.history_year), year4);
  }
  static receivables::Day today(App& app) {
    // std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 stand for
    // January 2024.
    std::tm t = app.platform.local_time(app.platform.now());
    return receivables::day_of(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  }

  receivables::Books books;
  HeadingLines heading;
  int due_day;
};

void tell_unread(App& app, const dos::Status& s, const char* what) {
  app.tell(with_cause(std::string(what) + " stopped: a ledger could not be read.", s));
}

// Statements and reminders share this run; the flag decides whether reminder texts go into the
// request and what the run is called. Success and failure alike return kStayInMenu.
MenuResult print_statement_run(App& app, bool reminders) {
  if (waits_for_month_end(app, "Nothing was printed.")) return kStayInMenu;
  ProgramBooks office(app);
  receivables::StatementRequest q;
  q.to = office.books.today;
  // One day back from the first of this month lands in the month before: on 15 March that is the
  // last day of February, so the period begins on 1 February.
  q.from = receivables::month_start(receivables::month_start(q.to) - 1);
  receivables::Reminders texts;
  if (reminders) {
    bool written = false;
    std::string problem;
    if (!receivables::load_reminders(app.platform, app.office.program_folder(), texts, written, problem)) {
      app.tell(problem + " Nothing was printed.");
      return kStayInMenu;
    }
    // The request holds a pointer, so texts must outlive the walk; declared before it, texts is
    // destroyed after it.
    q.reminders = &texts;
  }
  receivables::StatementWalk walk(office.books, q, office.due_day);
  PrintRun prn(app, reminders ? "Reminders" : "Statements");
  receivables::Statement s;
  bool done = false;
  // Statements are fetched and printed one at a time. This keeps the last status, so a ledger
  // failure that ended the loop can be told once the run has been ended.
  dos::Status read;
  while (!prn.failed() && (read = walk.next(s, done)).ok() && !done) prn.write(s.pages(office.heading));
  prn.end();
  if (!read.ok()) tell_unread(app, read, reminders ? "The reminders" : "The statements");
  return kStayInMenu;
}

}  // namespace

MenuResult aging_report(App& app) {
  if (waits_for_month_end(app, "Nothing was printed.")) return kStayInMenu;
  ProgramBooks office(app);
  receivables::AgingRequest request;
  request.as_of = office.books.today;
  receivables::AgingReport report;
  std::vector<std::string> notes;
  dos::Status s = receivables::aging_report(office.books, office.due_day, request, report, notes);
  // Tested before the general failure, which would blame an unread ledger for a work file that
  // could not be written.
  if (receivables::work_file_error(s)) {
    app.tell(dos::with_message("The aging report stopped: its rows could not be written to a work file in " + s.path() + ".", s));
    return kStayInMenu;
  }
  if (!s.ok()) {
    tell_unread(app, s, "The aging report");
    return kStayInMenu;
  }
  PrintRun prn(app, "Aging report");
  receivables::TablePages pages = receivables::aging_pages(office.heading, report);
  // failure() is asked after the loop because a false from next() does not say whether the rows
  // ran out or could not be read back.
  std::string piece;
  while (!prn.failed() && pages.next(piece)) prn.write(piece);
  prn.end();
  if (!pages.failure().ok())
    app.tell(with_cause("The aging report stopped: its rows could not be read back from their work file.", pages.failure()));
  return kStayInMenu;
}

MenuResult print_statements(App& app) { return print_statement_run(app, false); }

MenuResult print_reminders(App& app) { return print_statement_run(app, true); }

}  // namespace billing
