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
  // A restore cut off in the office is finished before billing.ini is read.
  bool restored = false;
  dos::Status settled = office.settle_restore(&restored, c.wait_seconds);
  if (settled.is_busy()) {
    problem = "A restore is at work on the office in " + c.program_folder + ". Let it finish first, then try again" +
              " (or give --wait SECONDS to wait for it).";
    return false;
  }
  if (!settled.ok()) {
    problem = dos::with_cause("A restore of the office in " + c.program_folder +
                                  " was cut off, and could not be finished. Nothing was done.",
                              settled);
    return false;
  }
  if (restored)
    c.err << "Note: a restore of the office in " << c.program_folder << " had been cut off; it is now finished.\n";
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
