// Period-end processing: closing the month into the year's history files,
// opening next year's history files, and the names both scans accept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stores/ledger_names.h"

namespace billing {

struct App;

// The month-end journal in the data folder: which .CUR file is being added
// to which history file, and how long that history file was before.
extern const char* const kMonthEndJournal;
// How many month files the month-end closes in one batch (one journal, one
// sync of the histories); a test sets a few to cross batch boundaries.
extern std::size_t month_end_batch_files;

// Puts what a stopped month-end left back in order, file by file, as its
// rerun would first: a history that got part of a month is cut back, a
// month file already in its history is deleted. The journal stays (the
// month-end is still to be run). Why it could not be settled; empty when
// it was, or when there was nothing to settle.
std::string settle_month_end(App& app);
// At start: tells the user that a month-end is unfinished, with what
// settling it gave (`unsettled`), and that the work on the histories waits.
void tell_unfinished_month_end(App& app, const std::string& unsettled);

// The year-end step: next year's history files from this year's closing
// balances, then the backup advice. Run by the month-end in December; false
// when a balance was not carried (told), so that the month-end is not done.
bool create_next_year_history(App& app);

// A list of names for a notice, cut after a few with the number left over.
std::string name_list(const std::vector<std::string>& names);

// Tabs to blanks at stops of 8: the kit shows a tab as a glyph, and the
// advice texts are laid out with tabs.
std::string expand_tabs(const std::string& text);

}  // namespace billing
