// The name index: CUSTINDX.DAT, one 76-byte line per customer in number
// order, and its copy INDXSRTD in the start folder, sorted by sort name.
// The office rebuilds both (stores/office.h, IndexRebuild) and reads them.
#pragma once

#include <string>

#include "dos/status.h"

namespace billing {

struct App;

// The index rebuilt as Index build rebuilds it, for the menu entry, the
// labels, the customer report and the lookup by letter: its notice up while
// it works, a failure told until a key (the old files are kept), with
// `then` after it (what the caller does next), then the screen frame drawn
// again. The Status says how it went.
dos::Status rebuild_index_and_tell(App& app, const std::string& then = "");

}  // namespace billing
