// Customize in the installer: the first billing.ini from a form filled
// with defaults.
#include "dos/text_slot.h"
#include "install/installer.h"
#include "stores/config_store.h"
#include "stores/rewrite.h"

namespace install {

namespace {

// The installer's own tests: its own words and widths, not the billing program's.
struct Check {
  const char* message;
  int width;
};

using billing::first_upper;

bool is_port(const char* port) {
  std::string p;
  for (int i = 0; i < 4 && port[i]; ++i) p.push_back(first_upper(port + i));
  return p == "LPT1" || p == "LPT2" || p == "LPT3";
}

// The message and width of the first test the record fails, or null.
const Check* first_failed_check(const billing::ConfigRecord& r) {
  static const Check checks[] = {
      {"Print Country on Invoice\nRequires Y or N.\nPlease update.", 25},
      {"Diskette Drive\nRequires A or B.\nPlease update.", 17},
      {"Before or After\nRequires A or B.\nPlease update.", 17},
      {"Keyboard Usage\nRequires Y or N.\nPlease update.", 21},
      {"Printer Port\nRequres LPT1 LPT 2 or LPT3.\nPlease update.", 28},
  };
  char c = first_upper(r.country_on_invoice);
  if (c != 'Y' && c != 'N') return &checks[0];
  c = first_upper(r.diskette_drive);
  if (c != 'A' && c != 'B') return &checks[1];
  c = first_upper(r.before_or_after);
  if (c != 'A' && c != 'B') return &checks[2];
  c = first_upper(r.keyboard_help);
  if (c != 'Y' && c != 'N') return &checks[3];
  if (!is_port(r.printer_port)) return &checks[4];
  return nullptr;
}

// The record to write: the form's values, the version, and 0 in every other
// byte (the slots past their texts and the reserved bytes included).
billing::ConfigRecord build_record(const billing::ConfigRecord& v) {
  billing::ConfigRecord r{};
  dos::set_slot(r.business_name, dos::slot_text(v.business_name));
  dos::set_slot(r.business_street1, dos::slot_text(v.business_street1));
  dos::set_slot(r.business_street2, dos::slot_text(v.business_street2));
  dos::set_slot(r.business_city, dos::slot_text(v.business_city));
  dos::set_slot(r.business_state, dos::slot_text(v.business_state));
  dos::set_slot(r.business_zip, dos::slot_text(v.business_zip));
  dos::set_slot(r.business_phone, dos::slot_text(v.business_phone));
  dos::set_slot(r.service_message, dos::slot_text(v.service_message));
  r.sales_tax_rate = v.sales_tax_rate;
  dos::set_slot(r.due_day, dos::slot_text(v.due_day));
  dos::set_slot(r.diskette_drive, dos::slot_text(v.diskette_drive));
  dos::set_slot(r.before_or_after, dos::slot_text(v.before_or_after));
  dos::set_slot(r.program_dir, dos::slot_text(v.program_dir));
  dos::set_slot(r.data_dir, dos::slot_text(v.data_dir));
  dos::set_slot(r.keyboard_help, dos::slot_text(v.keyboard_help));
  dos::set_slot(r.business_country, dos::slot_text(v.business_country));
  dos::set_slot(r.country_on_invoice, dos::slot_text(v.country_on_invoice));
  dos::set_slot(r.printer_port, dos::slot_text(v.printer_port));
  dos::set_slot(r.version_text, "Version 3.00 03/05/95");
  return r;
}

}  // namespace

billing::ConfigRecord default_configuration() {
  billing::ConfigRecord r{};
  dos::set_slot(r.business_name, "Meadowlark Lawn Service");
  dos::set_slot(r.business_street1, "410 Juniper Road");
  dos::set_slot(r.business_city, "Fairview");
  dos::set_slot(r.business_state, "Kansas");
  dos::set_slot(r.business_zip, "66425");
  dos::set_slot(r.business_phone, "(785) 555-0187");
  dos::set_slot(r.service_message, "Lawn Care");
  dos::set_slot(r.business_country, "USA");
  dos::set_slot(r.country_on_invoice, "N");
  r.sales_tax_rate = 0.06375f;
  dos::set_slot(r.due_day, "15");
  dos::set_slot(r.diskette_drive, "A");
  dos::set_slot(r.before_or_after, "A");
  dos::set_slot(r.keyboard_help, "Y");
  // The start folder is drive C: and holds the programs.
  dos::set_slot(r.program_dir, "C:\\");
  dos::set_slot(r.data_dir, "C:\\$DATA\\");
  dos::set_slot(r.printer_port, "LPT1");
  return r;
}

namespace {

// A record that the billing program would start from as it stands: whole,
// its letters and port passing the installer's tests, its folders usable.
bool usable_record(const billing::ConfigRecord& r) {
  if (first_failed_check(r)) return false;
  billing::ConfigRecord checked = r;
  std::string problem;
  return billing::normalise_business_fields(checked, problem, true);
}

}  // namespace

int install_configuration(billing::App& app) {
  const std::string target = app.office.config_file();

  // The form starts from the office's own values when it has them: leaving
  // it at once must not put the sample business over a working office.
  billing::ConfigRecord start = default_configuration();
  // An existing billing.ini must open for reading and writing, as before;
  // it is only read here and replaced as a whole at the end.
  billing::ConfigRecord existing{};
  billing::ConfigFound found;
  // The office billing.ini names, while its lock is held here.
  billing::Office named(app.platform, app.office.program_folder());
  dos::Status read = app.office.read_config(existing, &found);
  if (!read.is_not_found()) {
    if (!found.writable) {
      app.tell(dos::with_cause("BILLING.INI cannot be\nopened for writing.\nNothing was changed.", read));
      return 0;
    }
    if (!read.ok()) {
      app.tell(dos::with_cause("BILLING.INI cannot be\nread.\nNothing was changed.", read));
      return 0;
    }
    // A billing program started here works on the data folder this file
    // names and holds its lock for as long as it runs; it would go on with
    // the old values and the next start would take the new ones unasked.
    // Held until the new file is in place, so none starts meanwhile.
    named.locate(existing);
    if (named.lock(billing::Office::LockKind::kWriting).is_busy()) {
      app.tell(named.holder() == billing::Office::Holder::kCommand
                   ? "A tallowby command is\nat work on this office.\nLet it finish, then\nCustomize again.\nNothing was changed."
                   : "A billing program is\nat work on this office.\nLeave it first, then\nCustomize again.\nNothing was changed.");
      return 0;
    }
    if (found.whole && usable_record(existing)) start = existing;
  }
  // The new file is written beside the old one: the folder must take it,
  // or the user would fill in the form for nothing.
  {
    billing::Rewrite probe(app.platform, target);
    if (dos::Status s = probe.begin(); !s.ok()) {
      app.tell(dos::with_cause("No new BILLING.INI can\nbe made in this folder.\nNothing was changed.", s));
      return 0;
    }
    probe.abandon();
  }

  billing::ConfigRecord record;
  for (;;) {
    // Every showing starts from the same values, not from what was typed before.
    billing::ConfigRecord values = start;
    billing::run_business_form(app, values, true);
    record = build_record(values);
    const Check* failed = first_failed_check(record);
    if (!failed) break;
    app.tell(failed->message, failed->width);
  }

  if (dos::Status s = app.office.write_config(record); !s.ok()) {
    app.kit.console("\n\nWrite to BILLING.INI failed\n");
    app.tell(dos::with_cause("Write to BILLING.INI\nfailed. Nothing was\nchanged.", s));
  }
  return 1;
}

}  // namespace install
