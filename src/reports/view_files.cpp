// Starting the document viewer.
#include "frame/app.h"
#include "frame/handlers.h"

namespace billing {

int view_files(App&) { return 0; }

}  // namespace billing
