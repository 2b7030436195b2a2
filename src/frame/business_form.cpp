// The business-information form: its rows, labels, fields and help lines,
// run over a record until its directories are usable. Both programs fill
// in billing.ini with it.
#include "frame/app.h"
#include "frame/config.h"
#include "screen/form.h"

namespace billing {

namespace {

// The fields are given the slots of `r` itself, and the caller reads the edits from that record
// afterwards, so it must outlive the form.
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
  // Any letter can be typed here; Y or N is asked for later, by validate_config.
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
  // A path typed at the full 35 characters passes only if it already ends in a slash or backslash,
  // since normalise_directory adds one and then applies the same limit.
  f.text(16, 20, 35, r.program_dir, "Directory PATH for program files");
  f.label(17, 8, "Data Files:");
  f.text(17, 20, 35, r.data_dir, "Directory PATH for data files");
  f.label(18, 5, "Printer Ports:");
  f.text(18, 20, 4, r.printer_port, "LPT1 LPT2 or LPT3");
}

}  // namespace

// Returns only once both directories are usable; until then the form comes back after each notice.
// `r` is the caller's record, changed in memory and not saved here.
void run_business_form(App& app, ConfigRecord& r, bool upper_case_directories) {
  for (;;) {
    ConfigRecord edited = r;
    screen::Form form;
    build_business_form(form, edited);
    form.show(app.kit);
    form.run(app.kit);
    form.hide(app.kit);
    std::string problem;
    // The check works on a second copy because it changes the record as it goes: a bad data
    // directory is found after the letters are raised and the program directory rewritten.
    // `edited` still holds the text as typed.
    ConfigRecord checked = edited;
    if (normalise_business_fields(checked, problem, upper_case_directories)) {
      r = checked;
      return;
    }
    // Keep what was typed and ask again.
    r = edited;
    // Told once the form is hidden; the next pass builds a new form over the record just kept.
    app.tell(problem);
  }
}

// Passing false leaves the letters of the directories as the user typed them.
void edit_business_info(App& app) {
  ConfigRecord& r = app.config.record;
  // The reserved bytes and the version are not on the form and stay as they are.
  run_business_form(app, r, false);
}

}  // namespace billing
