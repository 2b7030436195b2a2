// tallowby new-office: a program folder for a new office, made from the
// programs installed with tallowby (the package's /usr/lib/tallowby), or
// from the program folder tallowby itself stands in.
#include <utility>

#include "dos/path_names.h"
#include "dos/status.h"
#include "tools/command.h"

namespace tools {

const char* const kNewOfficePage =
    "NAME\n"
    "    tallowby new-office - make the program folder of a new office\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby new-office FOLDER\n"
    "\n"
    "DESCRIPTION\n"
    "    Makes FOLDER (or takes it, when it is an empty folder) and puts the\n"
    "    billing program KESTRALP.EXE, the installer install, the manual\n"
    "    viewer info.exe, the help file MAIN.HLP and the manual MANUAL.TXT in\n"
    "    it, copied from where tallowby was installed, and tallowby itself,\n"
    "    as the help and the manual expect it there (./tallowby backup).\n"
    "    Then start the installer there (cd FOLDER && ./install): it writes\n"
    "    billing.ini for the business and starts the billing program.\n"
    "\n"
    "    A folder that is not empty is left as it is, and so is an office: a\n"
    "    folder with billing.ini in it is never written to.\n"
    "\n"
    "OPTIONS\n"
    "\n"
    "FILES\n"
    "    /usr/lib/tallowby   the programs and files copied (beside\n"
    "                        tallowby's own folder: ../lib/tallowby), or\n"
    "                        tallowby's own folder when it holds the billing\n"
    "                        program\n"
    "\n"
    "EXIT STATUS\n"
    "    0  the folder was made\n"
    "    1  it was not: the folder is not empty, or a file could not be\n"
    "       read or written (what was made is taken away again)\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby new-office ~/greenway && cd ~/greenway && ./install\n";

namespace {

// program makes the copy executable; the other mark chooses which of two folders the file is read
// from.
struct OfficeFile {
  const char* name;
  bool program;
  bool beside_tallowby;  // taken from tallowby's own folder, not the installed files
};
// The files are copied in this order, and one that cannot be copied undoes those before it. A name
// added here is therefore required: new-office fails wherever it is not installed.
constexpr OfficeFile kOfficeFiles[] = {
    {"KESTRALP.EXE", true, false}, {"install", true, false},    {"info.exe", true, false},
    {"MAIN.HLP", false, false},    {"MANUAL.TXT", false, false}, {"tallowby", true, true},
};

// Where the installed files are: tallowby's own folder when it is a
// program folder (a build, or an office's), else the package's folder
// beside the one tallowby was installed in. Empty when neither has them.
std::string installed_files(dos::Platform& p) {
  // KESTRALP.EXE alone marks a folder as the right one; another file lacking there shows only when
  // it is copied. An empty folder name ends the search at once, as the path built from it would
  // point to the root.
  const std::string own = p.program_folder();
  if (own.empty()) return "";
  for (const std::string& folder : {own, own + "/" + TALLOWBY_PROGRAMS_FROM_BIN})
    if (p.exists(folder + "/KESTRALP.EXE")) return folder;
  return "";
}

// Capitals make no difference, so BILLING.INI marks an office as well.
bool has_office(const std::vector<dos::DirEntry>& names) {
  for (const dos::DirEntry& e : names) {
    std::string lower = e.name;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (lower == "billing.ini") return true;
  }
  return false;
}

// One file copied whole, made new at its name.
dos::Status copy_file(dos::Platform& p, const std::string& from, const std::string& to, bool program) {
  // The source is read whole before the target is opened, so a source that cannot be read leaves
  // no new file behind.
  dos::Result<std::string> bytes = dos::read_whole_file(p, from);
  if (!bytes.ok()) return bytes.status();
  auto f = p.open(to, dos::kWrite | dos::kFresh | (program ? dos::kExecutable : 0u));
  if (!f.ok()) return f.status();
  dos::Status written = (*f)->write(bytes->data(), bytes->size());
  // The file is closed even after a failed write. The write's error is the one reported, but a
  // failed close counts too, since a disk may refuse the last bytes only then.
  dos::Status closed = (*f)->close();
  return written.ok() ? closed : written;
}

}  // namespace

std::string new_office_usage_fault(const datatools::Arguments& a) {
  if (a.words.size() != 1) return "name the one folder to make, for example: tallowby new-office greenway";
  if (a.words[0].empty()) return "a folder name cannot be empty";
  return "";
}

int new_office_command(const datatools::Arguments& a, datatools::ToolContext& c) {
  dos::Platform& p = c.platform;
  const std::string folder = a.words[0];
  auto refuse = [&](const std::string& why) {
    c.err << "tallowby new-office: " << why << "\n";
    return datatools::kExitFailed;
  };
  // Looked for before the folder is touched, so that an incomplete installation leaves no empty
  // folder.
  const std::string from = installed_files(p);
  if (from.empty())
    return refuse("the billing programs to copy were not found beside tallowby (" + p.program_folder() + ") nor in " +
                  p.program_folder() + "/" + TALLOWBY_PROGRAMS_FROM_BIN + ".");
  bool made = false;
  // A link counts as something there even when exists() does not report it, so no folder is made
  // at a name already taken.
  if (p.exists(folder) || p.is_link(folder)) {
    if (!p.is_directory(folder)) return refuse(folder + " is there already and is no folder; nothing was changed.");
    auto names = p.list_names(folder);
    if (!names.ok()) return refuse(dos::with_cause(folder + " could not be read.", names.status()));
    // Asked before the test for an empty folder, which would refuse an office too but with a less
    // exact reason.
    if (has_office(*names)) return refuse(folder + " holds an office already (billing.ini); nothing was changed.");
    if (!names->empty())
      return refuse(folder + " is not empty; nothing was changed. A new office goes into a new or empty folder.");
  } else {
    dos::Status s = p.make_directory(folder);
    if (!s.ok()) return refuse(dos::with_cause(folder + " could not be made.", s));
    // Remembers that the folder is this command's own; one that was there already, though empty,
    // is not removed after a failure.
    made = true;
  }
  std::vector<std::string> written;
  for (const OfficeFile& f : kOfficeFiles) {
    const std::string to = folder + "/" + f.name;
    dos::Status s = copy_file(p, (f.beside_tallowby ? p.program_folder() : from) + "/" + f.name, to, f.program);
    if (!s.ok()) {
      // What was begun goes again: the folder is as it was.
      static_cast<void>(p.remove_file(to));
      // The file that failed is not in this list yet, hence its own removal just above. The folder
      // comes last because it has to be empty to be removed, and the results are passed over so
      // that the first error is the one told.
      for (const std::string& w : written) static_cast<void>(p.remove_file(w));
      if (made) static_cast<void>(p.remove_directory(folder));
      return refuse(folder + " could not be filled: " + s.message() + ". Nothing was left in it.");
    }
    // Only a file copied completely and closed is entered here.
    written.push_back(to);
  }
  c.out << "The program folder " << folder << " is ready. Start the installer there:\n"
        << "    cd " << folder << " && ./install\n";
  return datatools::kExitDone;
}

}  // namespace tools
