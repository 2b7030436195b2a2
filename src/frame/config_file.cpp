// billing.ini read and written, and what the program takes from the record
// once it is read: the page heading lines, the office's folders and the
// data folder made.
#include "dos/commands.h"
#include "dos/exit_codes.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/config.h"
#include "stores/config_store.h"

namespace billing {

int load_config(App& app) {
  app.config.loaded = false;
  ConfigRecord r{};
  ConfigFound found;
  dos::Status s = app.office.read_config(r, &found);
  if (!found.opened) {
    app.tell("Billing.ini file is missing.\nIt is necessary that the Setup program be run.");
    app.end_program(dos::kExitDone);
    return -1;
  }
  if (!s.ok()) return 0;
  app.config.record = r;
  app.config.loaded = true;
  return 1;
}

void save_config(App& app) {
  if (!app.config.loaded) return;
  app.config.loaded = false;
  dos::Status s = app.office.write_config(app.config.record);
  if (!s.ok())
    app.tell(dos::with_cause("Could not write billing.ini.\nYour changes to the\nconfiguration were\nnot saved.", s));
}

std::string centred_heading(const std::string& text) {
  int blanks = 40 - static_cast<int>(text.size()) / 2;
  if (blanks < 0) blanks = 0;
  return std::string(static_cast<std::size_t>(blanks), ' ') + text;
}

void build_print_heading(App& app) {
  ConfigState& c = app.config;
  const ConfigRecord& r = c.record;
  c.heading_name_line = centred_heading(dos::slot_text(r.business_name));
  c.heading_street1_line = centred_heading(dos::slot_text(r.business_street1));
  std::string street2 = dos::slot_text(r.business_street2);
  c.heading_street2_line = street2.empty() ? "" : centred_heading(street2);
  c.heading_city_line = centred_heading(dos::slot_text(r.business_city) + ", " + dos::slot_text(r.business_state) +
                                        "  " + dos::slot_text(r.business_zip));
  c.heading_phone_line = centred_heading(dos::slot_text(r.business_phone));
  c.heading_country_line =
      first_upper(r.country_on_invoice) == 'Y' ? centred_heading(dos::slot_text(r.business_country)) : "";
}

void derive_config_values(App& app) {
  build_print_heading(app);
  // The data files' paths, native, from data_dir and program_dir.
  app.locate_office();
}

void prepare_directories(App& app) {
  derive_config_values(app);
  // The current folder stays the start folder; only the data folder is made
  // (md takes the folder as billing.ini names it).
  std::string data_dir = dos::slot_text(app.config.record.data_dir);
  // A folder that cannot be made is told, with its cause, by the first data
  // file that cannot then be opened or written in it.
  if (!data_dir.empty()) static_cast<void>(dos::md(app.drives, data_dir));
}

}  // namespace billing
