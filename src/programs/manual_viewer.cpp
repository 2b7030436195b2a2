#include "programs/manual_viewer.h"

#include <istream>
#include <ostream>

#include "dos/drives.h"

namespace info {

namespace {

// A name in a folder, matched without regard to case; empty when missing.
std::string find_in(dos::Platform& os, const std::string& folder, const std::string& name) {
  if (folder.empty()) return "";
  // A folder that cannot be listed holds no manual to show.
  dos::Result<std::vector<dos::DirEntry>> entries = os.list_directory(folder);
  if (!entries.ok()) return "";
  for (const dos::DirEntry& e : *entries)
    if (dos::equal_ignoring_case(e.name, name)) return folder + "/" + e.name;
  return "";
}

// Lets a person read a message before the calling program takes the screen back.
void wait_for_enter(Console& c) {
  if (!c.interactive) return;
  c.out << "Press Enter to go back." << std::flush;
  std::string line;
  std::getline(c.in, line);
}

bool known_arguments(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  if (args.size() != 2) return false;
  return (args[0] == "KESTRIP" && args[1] == "Zuvudur") || (args[0] == "KESTRALP" && args[1] == "Riraza");
}

// The manual written out whole.
dos::Status print_whole(dos::Platform& os, const std::string& manual, std::ostream& out) {
  auto f = os.open(manual, dos::kRead);
  if (!f.ok()) return f.status();
  char buf[4096];
  for (;;) {
    dos::Result<std::size_t> n = (*f)->read(buf, sizeof buf);
    if (!n.ok()) return n.status();
    if (*n == 0) break;
    out.write(buf, static_cast<std::streamsize>(*n));
  }
  out.flush();
  return {};
}

}  // namespace

int show_manual(dos::Platform& os, const std::vector<std::string>& args, Console& console) {
  if (!known_arguments(args)) {
    console.err << "info.exe shows the Tallowby user manual. It is started by the billing program and the\n"
                   "installer, or by itself without arguments.\n";
    return kExitNotShown;
  }
  const std::string here = os.current_folder();
  const std::string beside = os.program_folder();
  std::string manual = find_in(os, here, "MANUAL.TXT");
  if (manual.empty()) manual = find_in(os, beside, "MANUAL.TXT");
  if (manual.empty()) {
    console.out << "\nThe user manual MANUAL.TXT was not found in " << here;
    if (!beside.empty() && beside != here) console.out << " nor in " << beside;
    console.out << ".\nCopy MANUAL.TXT from the program folder into one of them.\n";
    wait_for_enter(console);
    return kExitNotShown;
  }

  for (const std::string& pager : {os.environment("PAGER"), std::string("/usr/bin/less"), std::string("/bin/less"),
                                   std::string("/usr/bin/more"), std::string("/bin/more")}) {
    if (pager.empty() || !os.is_executable(pager)) continue;
    dos::Result<int> ended = os.run_and_wait(pager, {pager, manual});
    // One that could not be run (127 from a program that could not be
    // loaded after all) leaves it to the next.
    const bool not_started = !ended.ok() && ended.status().operation() == dos::Status::Op::kStart;
    if (not_started || (ended.ok() && *ended == 127)) continue;
    // One that was killed, or whose end could not be learnt, has had the
    // screen: the manual is not shown again.
    if (!ended.ok()) return kExitPagerFailed;
    return *ended == 0 ? kExitShown : kExitPagerFailed;
  }

  // No pager: print it and wait.
  if (dos::Status s = print_whole(os, manual, console.out); !s.ok()) {
    console.out << "\nThe user manual " << manual << " cannot be read: " << s.to_string() << ".\n";
    wait_for_enter(console);
    return kExitNotShown;
  }
  wait_for_enter(console);
  return kExitShown;
}

}  // namespace info
