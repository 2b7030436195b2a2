#include "tools/tool.h"

#include <unistd.h>

#include <cerrno>

namespace tools {

namespace {

const char* const kToolManual =
    "NAME\n"
    "    tallowby - the Tallowby billing system's tools for the command line\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby COMMAND [ARGUMENTS...]\n"
    "    tallowby help [COMMAND]\n"
    "    tallowby --help\n"
    "\n"
    "DESCRIPTION\n"
    "    Work on the billing system's files without its screens. Each command\n"
    "    has its own page: tallowby COMMAND --help.\n"
    "\n"
    "COMMANDS\n";

const char* const kToolFooter =
    "\n"
    "EXIT STATUS\n"
    "    0  done\n"
    "    1  a file could not be read or written (the message names it)\n"
    "    2  the command line was wrong (the message says how)\n";

std::string tool_manual() {
  std::string text = kToolManual;
  for (const Command& c : commands()) {
    std::string name = c.name;
    name.resize(10, ' ');
    text += "    " + name + c.summary + "\n";
  }
  return text + kToolFooter;
}

const Command* find(const std::string& name) {
  for (const Command& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace

const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"pdf", "turn a printer stream (a print run) into a PDF", kPdfManual, pdf_command},
  };
  return list;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void say(int fd, const std::string& text) { write_all(fd, text.data(), text.size()); }

int usage_error(Streams& io, const std::string& command, const std::string& text) {
  std::string who = command.empty() ? "tallowby" : "tallowby " + command;
  say(io.err, who + ": " + text + "\nTry '" + who + " --help' for how to use it.\n");
  return kExitUsage;
}

int run_tool(dos::Platform& os, const std::vector<std::string>& args, Streams& io) {
  if (args.empty()) return usage_error(io, "", "name a command, for example: tallowby pdf FILE");
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    say(io.out, tool_manual());
    return kExitOk;
  }
  if (first == "help") {
    if (args.size() == 1) {
      say(io.out, tool_manual());
      return kExitOk;
    }
    if (args.size() > 2) return usage_error(io, "", "help takes one command name");
    const Command* c = find(args[1]);
    if (!c) return usage_error(io, "", "no such command: " + args[1]);
    say(io.out, c->manual);
    return kExitOk;
  }
  const Command* c = find(first);
  if (!c) return usage_error(io, "", "no such command: " + first);
  return c->run(os, std::vector<std::string>(args.begin() + 1, args.end()), io);
}

}  // namespace tools
