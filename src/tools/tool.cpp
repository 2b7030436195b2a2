/*
 * Takes the front of the command line apart and hands the rest to one entry of a table. run_tool
 * moves each leading -C folder into io.folder, answers the help forms itself, and otherwise looks
 * the name up and returns what that command returns. The table in commands() serves the lookup,
 * the help pages and the list in the general manual, so these agree by construction. The output
 * helpers write straight to file descriptors without a buffer, so their text is out before a
 * command goes on.
 */
#include "tools/tool.h"

#include <unistd.h>

#include <cerrno>

#include "datatools/backup.h"
#include "datatools/check.h"
#include "datatools/export.h"
#include "datatools/import.h"

namespace tools {

namespace {

const char* const kToolManual =
    "NAME\n"
    "    tallowby - the Tallowby billing system's tools for the command line\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby [-C FOLDER] COMMAND [ARGUMENTS...]\n"
    "    tallowby help [COMMAND]\n"
    "    tallowby --help\n"
    "\n"
    "DESCRIPTION\n"
    "    Work on the billing system's files without its screens. Each command\n"
    "    has its own page: tallowby COMMAND --help.\n"
    "\n"
    "    The commands that work on an office find it as the billing program\n"
    "    does: billing.ini in the program folder (the current folder, or\n"
    "    FOLDER after -C) and the data folder it names. Other file names on\n"
    "    the command line are taken from the current folder.\n"
    "\n"
    "COMMANDS\n";

const char* const kToolFooter =
    "\n"
    "EXIT STATUS\n"
    "    0  done\n"
    "    1  not done: a file could not be read or written, or the command\n"
    "       refused (the message says why)\n"
    "    2  the command line was wrong (the message says how)\n"
    "    tallowby check has its own: 0 sound, 1 findings, 2 not readable.\n";

std::string tool_manual() {
  std::string text = kToolManual;
  for (const Command& c : commands()) {
    std::string name = c.name;
    // Pads the name to a column of ten, so "pdf" gets seven blanks. A name longer than ten would
    // be cut.
    name.resize(10, ' ');
    text += "    " + name + c.summary + "\n";
  }
  return text + kToolFooter;
}

// Compares the text exactly, capitals included. The pointer stays good because the table lives
// until the program ends.
const Command* find(const std::string& name) {
  for (const Command& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace

const std::vector<Command>& commands() {
  // Built once, on the first call.
  static const std::vector<Command> list = {
      {"pdf", "turn a printer stream (a print run) into a PDF", kPdfManual, pdf_command},
      {"check", "read every file of the office and report what is not sound", datatools::kCheckManual,
       check_command},
      {"backup", "the whole office in one archive, read back and compared", datatools::kBackupManual,
       backup_command},
      {"restore", "an office back from a backup, never half", datatools::kRestoreManual, restore_command},
      {"export", "customers or ledgers as CSV, or the books as a journal", datatools::kExportManual,
       export_command},
      {"import", "customers from a spreadsheet (CSV)", datatools::kImportManual, import_command},
  };
  return list;
}

// Goes on until the last byte is taken: if write() accepts 4 of 10, the next call offers the other
// 6. On failure errno is still that of the write, which callers use for their message. A size of 0
// succeeds without a call.
bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      // Nothing was written, so the same bytes are offered again.
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The result is dropped: a message that cannot be shown does not change the exit status.
void say(int fd, const std::string& text) { write_all(fd, text.data(), text.size()); }

// An empty command means the tool itself: "tallowby: ..." rather than "tallowby pdf: ...".
int usage_error(Streams& io, const std::string& command, const std::string& text) {
  std::string who = command.empty() ? "tallowby" : "tallowby " + command;
  say(io.err, who + ": " + text + "\nTry '" + who + " --help' for how to use it.\n");
  return kExitUsage;
}

int run_tool(dos::Platform& os, const std::vector<std::string>& given, Streams& io) {
  std::vector<std::string> args = given;
  // With several -C the last one counts: "-C a -C b check" works on b.
  while (!args.empty() && args[0] == "-C") {
    if (args.size() < 2 || args[1].empty()) return usage_error(io, "", "-C needs the program folder");
    io.folder = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return usage_error(io, "", "name a command, for example: tallowby pdf FILE");
  // Refers into args, which therefore must not be changed from here on.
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
  // The command gets only its own arguments, without its name: "-C x pdf --help" hands over just
  // "--help".
  return c->run(os, std::vector<std::string>(args.begin() + 1, args.end()), io);
}

}  // namespace tools
