// tallowby: the billing system's tools for the command line (tools/tool.h).
#include <string>
#include <vector>

#include "dos/platform.h"
#include "tools/tool.h"

int main(int argc, char** argv) {
  std::unique_ptr<dos::Platform> os = dos::make_posix_platform();
  std::vector<std::string> args(argv + 1, argv + argc);
  tools::Streams io;
  return tools::run_tool(*os, args, io);
}
