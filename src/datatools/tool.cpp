#include "datatools/tool.h"

namespace datatools {

std::string data_folder_in_use(billing::Office::Holder holder, const std::string& data_folder, bool can_wait) {
  const bool command = holder == billing::Office::Holder::kCommand;
  const std::string who = command                                            ? "Another tallowby command"
                          : holder == billing::Office::Holder::kBillingProgram ? "A billing program"
                                                                               : "Another program";
  return who + " is at work on the data folder " + data_folder + (command ? ". Let it finish" : ". Leave it") +
         " first, then try again" + (can_wait ? " (or give --wait SECONDS to wait for it)." : ".");
}

std::string data_folder_in_use(const billing::Office& office, bool can_wait) {
  return data_folder_in_use(office.holder(), office.data_folder(), can_wait);
}

int usage_error(ToolContext& c, const std::string& name, const std::string& why) {
  std::string who = name.empty() ? "tallowby" : "tallowby " + name;
  c.err << who << ": " << why << "\nTry '" << who << " --help' for how to use it.\n";
  return kExitUsage;
}

bool open_office(const ToolContext& c, billing::Office& office, std::string& problem) {
  dos::Status s = office.open();
  if (s.ok()) return true;
  if (s.is_not_found())
    problem = "There is no billing.ini in " + c.program_folder +
              ": run the tool in the program folder, or name it with -C FOLDER.";
  else
    problem = "billing.ini in " + c.program_folder + " cannot be read: " + s.to_string() + ".";
  return false;
}

}  // namespace datatools
