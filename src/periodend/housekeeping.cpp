// Housekeeping: old history, backup advice, program updates.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int backup_files(App&) { return 0; }
int delete_prior_history(App&) { return 0; }
int install_updates(App&) { return 0; }

}  // namespace billing
