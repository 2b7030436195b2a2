/*
 * Loads, edits, checks and saves the record of billing.ini, and works out the values the program
 * takes from it: print headings, drive numbers and data file paths. Text from the form is first
 * normalised, then validate_config tests the answers and sends the user back to the form until
 * they hold. Derived values are copies, so derive_config_values must run again after a change to
 * the record. customize_system runs the whole chain and takes the lock on a new data folder before
 * it saves.
 */
#include "frame/config.h"

#include <cctype>
#include <cstring>

#include "dos/commands.h"
#include "dos/exit_codes.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "screen/form.h"
#include "stores/config_store.h"

namespace billing {

namespace {

// An empty slot gives NUL, which matches none of the allowed answers and so fails validation.
char first_upper(const char* s) { return static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))); }

template <std::size_t N>
void upper_slot(char (&slot)[N]) {
  // Stops at the NUL or at the end of the slot, so a slot filled to its last byte is handled too.
  for (std::size_t i = 0; i < N && slot[i]; ++i)
    slot[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(slot[i])));
}

bool starts_with_port(const char* port) {
  // Reads four characters at most, so the slot needs no terminator, and small letters pass: "lpt2"
  // counts as LPT2.
  std::string p = dos::to_upper(std::string(port, strnlen(port, 4)));
  return p == "LPT1" || p == "LPT2" || p == "LPT3";
}

// Each label's column is picked so that its colon falls in column 18, one blank before the fields
// at 20: "City:" has 5 characters and starts at 14, "Country on Invoice:" has 19 and starts at 0.
void build_business_form(screen::Form& f, ConfigRecord& r) {
  f.set_border(screen::Border::kBoxPrompt);
  f.place(1, 10);
  f.label(0, 5, "Business Name:");
  f.text(0, 20, 40, r.business_name, "Name of your Business");
  f.label(1, 5, "Street Addr 1:");
  f.text(1, 20, 35, r.business_street1, "Street address line 1");
  f.label(2, 5, "Street Addr 2:");
  f.text(2, 20, 30, r.business_street2, "Street Address line 2");
  f.label(3, 14, "City:");
  f.text(3, 20, 20, r.business_city, "City");
  f.label(4, 8, "State Name:");
  f.text(4, 20, 16, r.business_state, "Name of State or Providence");
  f.label(5, 10, "Zip Code:");
  f.text(5, 20, 10, r.business_zip, "Zip or Postal Code");
  f.label(6, 11, "Country:");
  f.text(6, 20, 18, r.business_country, "Country (USA, CANADA, etc.) where business is located");
  f.label(7, 0, "Country on Invoice:");
  f.text(7, 20, 1, r.country_on_invoice, "Do you want country to appear on invoice?");
  f.label(8, 2, "Telephone Number:");
  f.text(8, 20, 22, r.business_phone, "Telephone number");
  f.label(9, 3, "Service Message:");
  f.text(9, 20, 35, r.service_message, "Enter service you perform i.e. Lawn Care, Pool Service, etc.");
  f.label(10, 3, "State Sales Tax:");
  f.decimal(10, 20, 6, r.sales_tax_rate, "Enter state sales tax collected  as .06, .0637, etc");
  f.label(11, 10, "Due Date:");
  f.text(11, 20, 2, r.due_day, "Day of the month when payment is due from customer");
  f.label(12, 1, "Diskette Drive ID:");
  f.text(12, 20, 1, r.diskette_drive, "Do you want to use diskette drive (A) or (B)?");
  f.label(13, 3, "Before or After:");
  f.text(13, 20, 1, r.before_or_after, "Do you bill (B)efore or (A)fter you perform your service?");
  f.label(14, 4, "Keyboard Usage:");
  f.text(14, 20, 1, r.keyboard_help, "Display keyboard usage at start of program?");
  f.label(15, 4, "Subdirectories");
  f.label(16, 10, "Programs:");
  f.text(16, 20, 35, r.program_dir, "Directory PATH for program files");
  f.label(17, 8, "Data Files:");
  f.text(17, 20, 35, r.data_dir, "Directory PATH for data files");
  f.label(18, 5, "Printer Ports:");
  f.text(18, 20, 4, r.printer_port, "LPT1 LPT2 or LPT3");
}

}  // namespace

std::string centred_heading(const std::string& text) {
  // Centres on 80 columns: 20 characters get 30 blanks in front. A text of 82 or more would give a
  // negative count, so it starts at the left edge instead.
  int blanks = 40 - static_cast<int>(text.size()) / 2;
  if (blanks < 0) blanks = 0;
  return std::string(static_cast<std::size_t>(blanks), ' ') + text;
}

std::string normalise_directory(const std::string& typed, std::string& problem) {
  std::string d = typed;
  // The path ends at its first blank, which drops trailing blanks but also cuts "C:\MY DATA" to
  // "C:\MY". A leading blank leaves nothing and is refused as empty.
  std::size_t blank = d.find(' ');
  if (blank != std::string::npos) d.resize(blank);
  problem.clear();
  if (d.empty()) {
    // An empty path would make the data folder the root of a drive.
    problem = "Directory PATH\nmay not be empty.\nPlease update.";
    return "";
  }
  // File names are later joined straight onto the path, so it must end in a separator. "/srv/bill"
  // gets a slash; "C:\BILL" and a bare "BILL" get a backslash.
  if (d.back() != '\\' && d.back() != '/') d.push_back(d.find('\\') == std::string::npos && d[0] == '/' ? '/' : '\\');
  // Measured with the separator added. The limit also guarantees that the path and its NUL fit the
  // 36-byte slots normalise_business_fields copies it into.
  if (d.size() > 35) {
    problem = "Directory PATH\nis longer than 35\ncharacters with its\nfinal \\.\nPlease update.";
    return "";
  }
  return d;
}

// Works in place, and a false return leaves `r` partly changed, so callers pass a copy they can
// throw away.
bool normalise_business_fields(ConfigRecord& r, std::string& problem, bool upper_case_directories) {
  upper_slot(r.diskette_drive);
  upper_slot(r.before_or_after);
  upper_slot(r.keyboard_help);
  upper_slot(r.country_on_invoice);
  upper_slot(r.printer_port);
  for (char* slot : {r.program_dir, r.data_dir}) {
    std::string typed(slot, strnlen(slot, 36));
    std::string d = normalise_directory(typed, problem);
    if (d.empty()) return false;
    // Other paths keep their case even when capitals are asked for, as case can tell native names
    // apart.
    if (upper_case_directories && dos::Drives::is_dos_path(d)) d = dos::to_upper(d);
    // Zeroing the whole slot first removes the tail of a longer old path and supplies the
    // terminator, which memcpy does not copy.
    std::memset(slot, 0, 36);
    std::memcpy(slot, d.data(), d.size());
  }
  return true;
}

// Returns 1 when the record was read, 0 when the file opened but could not be read, and -1 when it
// did not open. In the last case the program's end is already set and the caller only has to
// return.
int load_config(App& app) {
  app.config.loaded = false;
  // Read into a local record, so a failed read leaves the one in use untouched.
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

// Returns 1 when all answers hold. After a 0 the user has been through the form once but the new
// answers are untested, so the caller must call again until it gets 1.
int validate_config(App& app) {
  const ConfigRecord& r = app.config.record;
  const char* message = nullptr;
  char c = first_upper(r.country_on_invoice);
  // The first wrong answer ends the chain, so one notice is shown at a time, and `c` is loaded
  // anew in each condition.
  if (c != 'Y' && c != 'N') message = "Print Country on Invoice\nRequires Y or N.\nPlease update.";
  else if ((c = first_upper(r.diskette_drive)) != 'A' && c != 'B')
    message = "Diskette Drive\nRequires A or B.\nPlease update.";
  else if ((c = first_upper(r.before_or_after)) != 'A' && c != 'B')
    message = "Before or After\nRequires A or B.\nPlease update.";
  else if ((c = first_upper(r.keyboard_help)) != 'Y' && c != 'N')
    message = "Keyboard Help Screen\nRequires Y or N.\nPlease update.";
  else if (!starts_with_port(r.printer_port))
    message = "Printer Port\nRequires LPT1 LPT 2 or LPT3.\nPlease update.";
  if (message) {
    app.tell(message);
    edit_business_info(app);
    return 0;
  }
  // Set only after the tests pass, so a refused port never becomes the active one.
  app.config.active_printer_port = dos::slot_text(r.printer_port);
  return 1;
}

void save_config(App& app) {
  if (!app.config.loaded) return;
  // Cleared before the write, so a second call writes nothing, even after a failure; the record
  // must be marked loaded again first.
  app.config.loaded = false;
  dos::Status s = app.office.write_config(app.config.record);
  if (!s.ok())
    app.tell(dos::with_cause("Could not write billing.ini.\nYour changes to the\nconfiguration were\nnot saved.", s));
}

void run_business_form(App& app, ConfigRecord& r, bool upper_case_directories) {
  for (;;) {
    ConfigRecord edited = r;
    screen::Form form;
    build_business_form(form, edited);
    form.show(app.kit);
    form.run(app.kit);
    form.hide(app.kit);
    std::string problem;
    ConfigRecord checked = edited;
    if (normalise_business_fields(checked, problem, upper_case_directories)) {
      r = checked;
      return;
    }
    // Keep what was typed and ask again.
    r = edited;
    app.tell(problem);
  }
}

void edit_business_info(App& app) {
  ConfigRecord& r = app.config.record;
  // The reserved bytes and the version are not on the form and stay as they are.
  run_business_form(app, r, false);
}

// centred_heading turns an empty text into 40 blanks, not an empty line. The second street line
// and the country are therefore set to "" when they are not wanted.
void build_print_heading(App& app) {
  ConfigState& c = app.config;
  const ConfigRecord& r = c.record;
  c.heading_name_line = centred_heading(dos::slot_text(r.business_name));
  c.heading_street1_line = centred_heading(dos::slot_text(r.business_street1));
  std::string street2 = dos::slot_text(r.business_street2);
  c.heading_street2_line = street2.empty() ? "" : centred_heading(street2);
  // "Austin", "TX" and "78701" make "Austin, TX  78701", 17 characters, which get 32 blanks in
  // front.
  c.heading_city_line = centred_heading(dos::slot_text(r.business_city) + ", " + dos::slot_text(r.business_state) +
                                        "  " + dos::slot_text(r.business_zip));
  c.heading_phone_line = centred_heading(dos::slot_text(r.business_phone));
  c.heading_country_line =
      first_upper(r.country_on_invoice) == 'Y' ? centred_heading(dos::slot_text(r.business_country)) : "";
}

void derive_config_values(App& app) {
  ConfigState& c = app.config;
  build_print_heading(app);
  std::string program_dir = dos::slot_text(c.record.program_dir);
  std::string data_dir = dos::slot_text(c.record.data_dir);
  // Lower-case drive letters name the same drive.
  c.program_drive = program_dir.empty() ? 2 : std::toupper(static_cast<unsigned char>(program_dir[0])) - 'A';
  // Drives count from A as 0, so "d:\BILL\" gives 3; an empty path counts as drive C, 2.
  c.data_drive = data_dir.empty() ? 2 : std::toupper(static_cast<unsigned char>(data_dir[0])) - 'A';
  c.data_command_path = data_dir;
  std::size_t last = c.data_command_path.find_last_of('\\');
  // Only the last backslash becomes a blank: "C:\BILL\" turns into "C:\BILL ".
  if (last != std::string::npos) c.data_command_path[last] = ' ';
  // Joined without a separator: this relies on the one normalise_directory puts at the end of the
  // directory.
  c.customer_file_path = data_dir + "CUSTOMER.DAT";
  c.index_file_path = data_dir + "CUSTINDX.DAT";
  c.invoice_number_path = data_dir + "INVOCNUM.DAT";
  app.locate_office();
}

void prepare_directories(App& app) {
  derive_config_values(app);
  // The current folder stays the start folder; only the data folder is made
  // (md takes the folder as billing.ini names it).
  std::string data_dir = dos::slot_text(app.config.record.data_dir);
  if (!data_dir.empty()) dos::md(app.drives, data_dir);
}

// Meant for after a lock attempt has come back busy: the holder decides who is named,
// `choose_another` whether the user may still pick a different folder.
std::string data_folder_in_use(const App& app, bool choose_another) {
  if (app.office.holder() == Office::Holder::kCommand)
    return choose_another ? "The data folder is in use\nby a tallowby command.\nChoose another folder,\nor let it finish first."
                          : "The data folder is in use\nby a tallowby command.\nLet it finish first,\nthen start again.";
  return choose_another ? "The data folder is in use\nby another billing\nprogram. Choose another\nfolder, or leave that\nprogram first."
                        : "The data folder is in use\nby another billing\nprogram. Leave that one\nfirst, then start again.";
}

// Reads billing.ini again first, so the form starts from what the file holds. The new record is
// saved only after its answers are valid and its folder was not found in use.
MenuResult customize_system(App& app) {
  ConfigRecord before = app.config.record;
  int loaded = load_config(app);
  if (loaded < 0) return kEndProgram;  // billing.ini is gone: the program ends
  if (loaded == 0) app.config.record = before;
  edit_business_info(app);
  // The lock goes with the data folder: another program may be at work on
  // the new one, and the old one is free for others from then on. A folder
  // in use is refused while nothing is saved yet; the same folder under
  // another spelling (a link, other letters) keeps the lock it has.
  bool moved = false;
  for (;;) {
    while (!validate_config(app)) derive_config_values(app);
    // The folders as the new record names them.
    app.locate_office();
    // Asked after locate_office, so it tells whether the lock already held covers the folder the
    // new record names.
    moved = !app.office.holds_lock();
    // A folder that is not there yet is nobody's; it is locked once it is made.
    if (!moved || !app.platform.is_directory(app.office.data_folder()) ||
        !app.office.lock(Office::LockKind::kBillingProgram).is_busy())
      break;
    // The form can change any field, not just the folder, so the loop starts over with validation.
    app.tell(data_folder_in_use(app, true));
    edit_business_info(app);
  }
  if (!app.config.loaded) app.config.loaded = true;  // a read error still writes the corrected record
  save_config(app);
  set_frame_texts(app);
  draw_screen_frame(app);
  // Comes before the second lock attempt because a new data folder must exist to be locked. It
  // also derives the paths and headings again from the final record.
  prepare_directories(app);
  // Made by another program between the test and the making.
  if (moved && app.office.lock(Office::LockKind::kBillingProgram).is_busy()) {
    // The save has already been tried by now, so no other folder is offered: the program ends with
    // its own exit code for data in use.
    app.tell(data_folder_in_use(app, false));
    return app.end_program(dos::kExitDataInUse);
  }
  return kStayInMenu;
}

}  // namespace billing
