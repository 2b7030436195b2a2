// The menu handlers of period-end processing: the month-end update (with
// the year-end in December; it ends the program outside December), the
// backup advice, deleting a prior year's histories, and program updates
// (which end the program once the user confirms).
#pragma once

#include "frame/menu_result.h"

namespace billing {

struct App;

MenuResult month_end_update(App& app);
MenuResult backup_files(App& app);
MenuResult delete_prior_history(App& app);
MenuResult install_updates(App& app);

}  // namespace billing
