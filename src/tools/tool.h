// The subcommands of `tallowby`, the command-line tool beside the billing
// program: each is a name, a line for the list, a manual page and a
// function over the platform. A new subcommand is one more entry in
// commands() (tool.cpp) and its own file here.
#pragma once

#include <string>
#include <vector>

#include "dos/platform.h"

namespace tools {

// Exit statuses, the same for every subcommand.
enum ExitStatus {
  kExitOk = 0,
  kExitFile = 1,   // a file could not be read or written
  kExitUsage = 2,  // the command line was wrong; the message says how
};

// Where a subcommand reads and writes: file descriptors, so that a test can
// hand it pipes.
struct Streams {
  int in = 0;
  int out = 1;
  int err = 2;
  // The program folder, which holds billing.ini: -C FOLDER, else the current folder.
  std::string folder = ".";
};

struct Command {
  const char* name;
  const char* summary;  // one line for the list of subcommands
  const char* manual;   // what --help shows
  int (*run)(dos::Platform& os, const std::vector<std::string>& args, Streams& io);
};

const std::vector<Command>& commands();

// The whole tool: args without the program's own name.
int run_tool(dos::Platform& os, const std::vector<std::string>& args, Streams& io);

// Small helpers the subcommands share.
bool write_all(int fd, const void* data, std::size_t size);
void say(int fd, const std::string& text);
// "tallowby NAME: TEXT" and the hint to --help, on the error stream; kExitUsage.
int usage_error(Streams& io, const std::string& command, const std::string& text);

// The pdf subcommand (pdf_command.cpp).
extern const char* const kPdfManual;
int pdf_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io);

// The data tools over the office in io.folder (data_commands.cpp, datatools/).
int check_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io);
int backup_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io);
int restore_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io);
int export_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io);
int import_command(dos::Platform& os, const std::vector<std::string>& args, Streams& io);

}  // namespace tools
