// The name index: CUSTINDX.DAT, one 76-byte line per customer in number
// order, and its copy INDXSRTD in the start folder, sorted by sort name.
// The office rebuilds both (stores/office.h, IndexRebuild) and reads them.
#pragma once

#include <string>
#include <vector>

#include "dos/status.h"
#include "stores/records.h"

namespace billing {

struct App;

// The index rebuilt as Index build rebuilds it, for the menu entry, the
// labels, the customer report and the lookup by letter: its notice up while
// it works, a failure told until a key (the old files are kept), with
// `then` after it (what the caller does next), then the screen frame drawn
// again. The Status says how it went.
dos::Status rebuild_index_and_tell(App& app, const std::string& then = "");

// The index is never trusted when it does not match the customer file
// (Office::index_matches: another office's after a restore, an older one,
// one behind customers added or changed): at start-up an index file that
// is there and does not match is rebuilt (a missing one waits for the
// first lookup by letter, which makes it).
void rebuild_index_unless_it_matches(App& app);
// The sorted index for the lookup by letter: rebuilt first when it is
// missing or does not match, so that a name chosen is that customer's.
// False, once the user was told why, when it cannot be made to match
// (the lookup then takes numbers only).
bool sorted_index_for_lookup(App& app, std::vector<CustomerIndexEntry>& entries);

}  // namespace billing
