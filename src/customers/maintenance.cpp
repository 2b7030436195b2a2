// Customer maintenance: add, update and display.
#include "customers/maintenance.h"

#include <cctype>
#include <cstring>
#include <string>

#include "customers/customer_file.h"
#include "customers/handlers.h"
#include "customers/lookup.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "screen/form.h"
#include "stores/customer_email.h"

namespace billing {

namespace {

const char* const kUpdateQuestion = "Should the data base be updated with this record?";

// Lower case, then upper case at the start and after every blank.
template <std::size_t N>
void capitalise(char (&slot)[N]) {
  // Starts true so that the first letter is raised. Only a blank opens a new word: "SMITH-JONES
  // ann" becomes "Smith-jones Ann".
  bool word_start = true;
  for (std::size_t i = 0; i < N && slot[i]; ++i) {
    // toupper and tolower are undefined for negative values other than EOF, which accented letters
    // give where char is signed, hence the unsigned value.
    unsigned char ch = static_cast<unsigned char>(slot[i]);
    slot[i] = static_cast<char>(word_start ? std::toupper(ch) : std::tolower(ch));
    word_start = slot[i] == ' ';
  }
}

// `width` blanks and the terminator.
template <std::size_t N>
void blanks(char (&slot)[N], std::size_t width) {
  static_assert(N > 1);
  // A width too large for the slot is cut to leave room for the terminator: a 10-byte slot asked
  // for 10 blanks gets nine.
  if (width > N - 1) width = N - 1;
  std::memset(slot, ' ', width);
  slot[width] = '\0';
}

// A fresh record for the form: every text blank to its form width. The
// dates and reserved bytes are zero, so nothing of an earlier customer is
// carried into the new one.
void blank_record(CustomerRecord& r) {
  r = CustomerRecord{};
  blanks(r.name, 40);
  blanks(r.sort_name, 30);
  blanks(r.active, 1);
  blanks(r.street1, 35);
  blanks(r.street2, 30);
  blanks(r.city, 20);
  blanks(r.state, 16);
  blanks(r.zip, 10);
  blanks(r.country, 18);
  blanks(r.phone, 22);
  blanks(r.maintainer, 15);
  blanks(r.comment1, 40);
  blanks(r.comment2, 40);
  blanks(r.comment3, 40);
  blanks(r.comment4, 40);
  r.monthly_charge = 0;
}

// N starts the stop date, Y the start date; any other flag changes neither.
void date_the_flag(CustomerRecord& r, const std::string& today) {
  char a = r.active[0];
  if (a == 'N' || a == 'n') {
    // The opposite date is emptied each time, so a record just dated carries a stop date or a
    // start date but not both.
    dos::set_slot(r.stop_date, today);
    dos::set_slot(r.start_date, "");
  } else if (a == 'Y' || a == 'y') {
    dos::set_slot(r.start_date, today);
    dos::set_slot(r.stop_date, "");
  }
}

// The address as the form shows it: in the name's width, so the window
// keeps its size; a longer one is cut and ends in "...".
constexpr int kEmailShown = 40;
void shown_email(const CustomerRecord& r, char (&out)[kEmailShown + 1]) {
  std::string a = email_of(r);
  if (a.size() > kEmailShown) a = a.substr(0, kEmailShown - 3) + "...";
  dos::set_slot(out, a);
}

// `email` is the record's address as shown: the form only shows it (the
// row between the number and the name was empty); tallowby customer sets it.
void build_customer_form(screen::Form& f, CustomerRecord& r, std::int32_t& number, char (&email)[kEmailShown + 1]) {
  const char* const comment_help = "Additional information to appear on the monthly BILL.";
  f.set_border(screen::Border::kBoxPrompt);
  f.place(3, 0);
  f.label(0, 23, "Customer Number");
  f.show_integer(0, 39, 6, number);
  if (email[0]) {
    f.label(1, 16, "E-mail:");
    f.show_text(1, 24, kEmailShown, email);
  }
  f.label(2, 9, "Customer Name:");
  f.text(2, 24, 40, r.name, "Customer name as it should appear on the monthly Bill");
  f.label(3, 0, "Name for Sort purposes:");
  f.text(3, 24, 30, r.sort_name, "Last name then first name in lower case");
  f.label(4, 2, "Active Customer? Y/N:");
  f.one_char(4, 24, r.active, "Should Customer be billed?");
  f.label(5, 12, "1st Street:");
  f.text(5, 24, 35, r.street1, "First Street address");
  f.label(6, 12, "2nd Street:");
  f.text(6, 24, 30, r.street2, "Second street address");
  f.label(7, 18, "City:");
  f.text(7, 24, 20, r.city, "Name of City");
  f.label(8, 8, "State/Province:");
  f.text(8, 24, 16, r.state, "Two character state abbreviation, or Province.");
  f.label(9, 9, "Zip/Post Code:");
  f.text(9, 24, 10, r.zip, "Zip or Postal Code");
  f.label(10, 15, "Country:");
  f.text(10, 24, 18, r.country, "Country ONLY if different from yours");
  f.label(11, 13, "Telephone:");
  f.text(11, 24, 22, r.phone, "Customer telephone number.");
  f.label(12, 7, "Maintainer Name:");
  f.text(12, 24, 15, r.maintainer, "Maintainer assigned to this Customer");
  f.label(13, 0, "Monthly Service Charge:");
  f.amount(13, 24, 8, r.monthly_charge, false, "Service charge to be billed on a monthly basis.");
  f.range(0, 999999);
  f.label(14, 13, "Comment 1:");
  f.text(14, 24, 40, r.comment1, comment_help);
  f.label(15, 13, "Comment 2:");
  f.text(15, 24, 40, r.comment2, comment_help);
  f.label(16, 13, "Comment 3:");
  f.text(16, 24, 40, r.comment3, comment_help);
  f.label(17, 13, "Comment 4:");
  f.text(17, 24, 40, r.comment4, comment_help);
}

}  // namespace

void edit_customer_form(App& app) {
  CustomerState& c = app.customers;
  CustomerRecord& r = c.record;
  screen::Form form;
  char email[kEmailShown + 1];
  shown_email(r, email);
  build_customer_form(form, r, c.current_customer, email);
  form.show(app.kit);
  form.run(app.kit);
  form.hide(app.kit);
  capitalise(r.sort_name);
  capitalise(r.maintainer);
  if (r.active[0] == '\0') dos::set_slot(r.active, "N");
  else r.active[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r.active[0])));
}

namespace {

// Whether customer number n may go to a new customer: not while the data
// folder holds ledgers of it (a customer record lost left them), which the
// new customer would take over, balance and history. Refused, it is said.
bool number_is_free(App& app, std::int32_t n) {
  std::vector<LedgerFile> ledgers;
  if (dos::Status s = app.office.ledgers_of(n, n, ledgers); !s.ok()) {
    app.tell(dos::with_cause("The data folder could not be read,\nso customer " + std::to_string(n) +
                                 " cannot be added\nwithout a look at its ledgers.",
                             s));
    return false;
  }
  if (ledgers.empty()) return true;
  std::string names;
  for (const LedgerFile& f : ledgers) names += "\n  " + f.name;
  app.tell("Customer number " + std::to_string(n) + " cannot go to a new\ncustomer: the data folder still holds" +
               names + "\nof a customer no longer in the customer\nfile, whose balance and history the new\n"
               "customer would take over. Put CUSTOMER.DAT\nback from a backup, or move those files\nout of the "
               "data folder, then add.",
           44);
  return false;
}

}  // namespace

MenuResult add_customers(App& app) {
  CustomerState& c = app.customers;
  CustomerFile file = office_customer_file(app);
  if (!open_customers(app, file).ok()) return kStayInMenu;
  // New customers follow the last whole record.
  c.current_customer = c.highest_customer + 1;
  for (;;) {
    if (!number_is_free(app, c.current_customer)) break;
    blank_record(c.record);
    edit_customer_form(app);
    if (confirm(app, kUpdateQuestion, confirm_panel_yes, 65) != 0) {
      trim_customer_fields(c.record);
      c.record.record_mark = kRecordMark;
      date_the_flag(c.record, app.date.today_text);
      if (dos::Status s = file.append(c.record); !s.ok()) {
        app.tell(dos::with_cause("Customer " + std::to_string(c.current_customer) +
                                     " was NOT saved:\nthe customer file could not be written.\nCustomers added "
                                     "before it are saved.",
                                 s));
        break;
      }
      ++c.current_customer;
    }
    if (confirm(app, "Do you want to continue adding customer records?", confirm_panel_no, 65) != 0) break;
  }
  c.highest_customer = file.highest();
  return kStayInMenu;
}

MenuResult update_customers(App& app) {
  CustomerState& c = app.customers;
  CustomerFile file = office_customer_file(app);
  if (!open_customers(app, file).ok()) return kStayInMenu;
  c.current_customer = 0;
  // A zero result guarantees a number from 0 to highest_customer, so the loop below starts with
  // one in range.
  if (choose_customer(app) != 0) return kStayInMenu;
  for (;;) {
    if (!file.read(c.current_customer, c.record).ok()) break;
    char saved_active[2];
    // The form edits the record in place, so the stored flag has to be copied before it runs.
    std::memcpy(saved_active, c.record.active, sizeof saved_active);
    edit_customer_form(app);
    if (confirm(app, kUpdateQuestion, confirm_panel_yes, 65) != 0) {
      // Dates move only when the flag changed: correcting the address of a Y customer keeps the
      // original start date.
      if (std::memcmp(saved_active, c.record.active, sizeof saved_active) != 0)
        date_the_flag(c.record, app.date.today_text);
      trim_customer_fields(c.record);
      c.record.record_mark = kRecordMark;
      // Unlike in add_customers, a failed write does not end the loop; the user may go on to
      // another customer.
      if (dos::Status s = file.replace(c.current_customer, c.record); !s.ok())
        app.tell(dos::with_cause("The changes to customer " + std::to_string(c.current_customer) +
                                     " were NOT saved:\nthe customer file could not be written.",
                                 s));
    }
    if (confirm(app, "Do you want to update another customer record", confirm_panel_no, 65) != 0) break;
    if (choose_customer(app) != 0) break;
  }
  return kStayInMenu;
}

MenuResult display_customers(App& app) {
  CustomerState& c = app.customers;
  CustomerFile file = office_customer_file(app);
  if (!open_customers(app, file).ok()) return kStayInMenu;
  if (choose_customer(app) != 0) return kStayInMenu;
  // Whatever is typed into the form is never written.
  while (file.read(c.current_customer, c.record).ok()) {
    // Edits land in the shared buffer only, and the next read replaces them.
    edit_customer_form(app);
    if (confirm(app, "Do you want to look at the next Customer record?", confirm_panel_no, 65) != 0) break;
    // The loop condition reads this next number, and a read that fails ends the display without a
    // message.
    ++c.current_customer;
  }
  return kStayInMenu;
}

}  // namespace billing
