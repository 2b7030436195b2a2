// The installer: introductory help, the first billing.ini from defaults,
// and the hand-over to the billing program.
#pragma once

#include <string>

#include "dos/platform.h"
#include "screen/kit.h"

namespace install {

// The installer from start to end; its exit code.
int run_install(dos::Platform& platform, screen::Kit& kit, const std::string& start_folder);

}  // namespace install
