/*
 * Answers from the existence of the month-end journal alone, keeping no state of its own, and
 * shows a notice only when work must wait.
 */
#include "frame/month_end_gate.h"

#include "frame/app.h"
#include "stores/month_end_journal.h"

namespace billing {

bool month_end_unfinished(App& app) {
  return app.office.month_end_journal().exists();
}

bool waits_for_month_end(App& app, const std::string& nothing_done) {
  if (!month_end_unfinished(app)) return false;
  app.tell("The last End of month update did not get to its end, so the history files are not complete. Run it "
           "again first. " + nothing_done,
           40);
  return true;
}

}  // namespace billing
