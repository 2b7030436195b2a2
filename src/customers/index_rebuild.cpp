// The customer index rebuild.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int rebuild_customer_index(App&) { return 0; }

}  // namespace billing
