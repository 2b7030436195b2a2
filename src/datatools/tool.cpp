#include "datatools/tool.h"

namespace datatools {

Arguments parse_arguments(const std::vector<std::string>& args, const std::set<std::string>& with_value,
                          const std::set<std::string>& flags) {
  Arguments a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w == "--help" || w == "-h") {
      a.help = true;
    } else if (with_value.count(w)) {
      if (i + 1 == args.size() || args[i + 1].empty()) {
        a.error = w + " needs a value.";
        return a;
      }
      a.values[w] = args[++i];
    } else if (flags.count(w)) {
      a.flags.insert(w);
    } else if (w.size() > 1 && w[0] == '-') {
      a.error = "there is no option " + w + ".";
      return a;
    } else {
      a.words.push_back(w);
    }
  }
  return a;
}

int usage_error(ToolContext& c, const std::string& name, const std::string& why) {
  c.err << "tallowby " << name << ": " << why << "\nTry 'tallowby " << name << " --help' for how to use it.\n";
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

std::string in_use(const billing::Office& office) {
  return office.holder_text() + " is at work on the data folder " + office.data_folder();
}

}  // namespace datatools
