// The gate of everything that reads the history files while a month-end
// has not got to its end. It stands here, under the subsystems, so that the
// ledgers and the reports need not reach up into the period end for it.
#pragma once

#include <string>

namespace billing {

struct App;

// True while a month-end that was started has not got to its end (its
// journal is in the data folder): some months are closed, others not, and
// a bill run now would charge the closed ones again.
bool month_end_unfinished(App& app);
// The gate at the top of everything that reads the histories (the ledgers,
// the bills, the reports): while a month-end is unfinished it tells the
// user why the work waits, and that `nothing_done`, and answers true: the
// caller goes back to the menu. Only the month-end, and what does not read
// the histories, go on meanwhile.
bool waits_for_month_end(App& app, const std::string& nothing_done);

}  // namespace billing
