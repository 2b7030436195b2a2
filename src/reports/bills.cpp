// The monthly bill run.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int print_bills(App&) { return 0; }

}  // namespace billing
