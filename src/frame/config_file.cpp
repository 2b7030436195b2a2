// billing.ini read and written, and what the program takes from the record
// once it is read: the page heading lines, the office's folders and the
// data folder made.
#include "dos/exit_codes.h"
#include "frame/app.h"
#include "frame/config.h"
#include "stores/config_store.h"

namespace billing {

dos::Status load_config(App& app) {
  app.config.loaded = false;
  ConfigRecord r{};
  ConfigFound found;
  dos::Status s = app.office.read_config(r, &found);
  if (!found.opened) {
    app.tell("Billing.ini file is missing.\nIt is necessary that the Setup program be run.");
    app.end_program(dos::kExitDone);
    return s;
  }
  if (!s.ok()) return s;
  app.config.record = r;
  app.config.loaded = true;
  return {};
}

void save_config(App& app) {
  if (!app.config.loaded) return;
  app.config.loaded = false;
  dos::Status s = app.office.write_config(app.config.record);
  if (!s.ok())
    app.tell(dos::with_cause("Could not write billing.ini.\nYour changes to the\nconfiguration were\nnot saved.", s));
}

void build_print_heading(App& app) {
  ConfigState& c = app.config;
  HeadingLines h = heading_lines(c.record);
  c.heading_name_line = h.name;
  c.heading_street1_line = h.street1;
  c.heading_street2_line = h.street2;
  c.heading_city_line = h.city;
  c.heading_phone_line = h.phone;
  c.heading_country_line = h.country;
}

void derive_config_values(App& app) {
  build_print_heading(app);
  // The data files' paths, native, from data_dir and program_dir.
  app.locate_office();
}

void prepare_directories(App& app) {
  derive_config_values(app);
  // The current folder stays the start folder; only the data folder is made.
  // A folder that cannot be made is told, with its cause, by the first data
  // file that cannot then be opened or written in it.
  static_cast<void>(app.office.make_data_folder());
}

}  // namespace billing
