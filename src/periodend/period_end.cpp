// Month-end and year-end.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int month_end_update(App&) { return 0; }

}  // namespace billing
