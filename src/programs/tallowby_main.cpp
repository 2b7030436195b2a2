// tallowby: the billing system's tools for the command line (tools/command.h).
#include <string>
#include <vector>

#include "dos/platform.h"
#include "tools/command.h"

int main(int argc, char** argv) {
  std::unique_ptr<dos::Platform> os = dos::make_posix_platform();
  return tools::run_tallowby(*os, std::vector<std::string>(argv + 1, argv + argc));
}
