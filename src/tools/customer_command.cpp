// tallowby customer N [--email ADDRESS | --no-email]: one customer shown,
// and its e-mail address set or taken away.
#include <cstdlib>
#include <string>

#include "datatools/cp437_text.h"
#include "stores/office.h"
#include "dos/text_slot.h"
#include "stores/customer_email.h"
#include "stores/customer_store.h"
#include "tools/command.h"

namespace tools {

// Prints one customer record and, when asked, first changes the e-mail address in it.
// customer_usage_fault checks the number and the address beforehand, and customer_command relies
// on that, reading the first word without a test of its own. The record is read whole, changed in
// memory by set_email, written back by replace and then printed by show, so a change and a plain
// look give the same output. A failure at any step ends the command before show.
const char* const kCustomerPage =
    "NAME\n"
    "    tallowby customer - a customer shown, and its e-mail address set\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby customer NUMBER [--wait SECONDS]\n"
    "    tallowby customer NUMBER --email ADDRESS [--wait SECONDS]\n"
    "    tallowby customer NUMBER --no-email [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Shows the customer of that number: name, sort name, active flag,\n"
    "    address, telephone and e-mail address. With --email it sets the\n"
    "    customer's address for tallowby mail; with --no-email it takes it\n"
    "    away, so that the customer's bills are printed for the post.\n"
    "\n"
    "    An address is up to 75 characters of the form name@example.com:\n"
    "    plain ASCII, no blanks or control characters, one @, a domain of\n"
    "    two or more names apart by dots. It is kept in the customer record\n"
    "    itself, in bytes that earlier versions left empty; the billing\n"
    "    program shows it on the customer form, on the row under the customer\n"
    "    number, and keeps it as it is whatever else is changed there.\n"
    "\n"
    "    Setting or taking away an address changes the data: it has the data\n"
    "    folder alone, never beside a billing program. Showing only reads.\n"
    "\n"
    "OPTIONS\n"
    "    --email ADDRESS\n"
    "           set the customer's e-mail address\n"
    "    --no-email\n"
    "           take the customer's e-mail address away\n"
    "\n"
    "EXIT STATUS\n"
    "    0  shown, or changed\n"
    "    1  no such customer, or the customer file could not be read or\n"
    "       written\n"
    "    2  the command line was wrong (an address that is none among them)\n";

namespace {

// Nine digits at most keep the value at 999999999, within 32 bits, so the cast loses nothing. 0
// passes here; whether such a customer exists is left to the reading of the file.
bool customer_number(const std::string& s, std::int32_t& n) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  n = static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10));
  return true;
}

// Takes the array itself, not a pointer, so the slot's size N stays part of its type. The record's
// text is CP437 and is turned into UTF-8 for the output.
template <std::size_t N>
std::string text(const char (&slot)[N]) {
  return datatools::cp437_to_utf8(dos::slot_text(slot));
}

void show(std::ostream& out, std::int32_t n, const billing::CustomerRecord& r) {
  // Joins city, state and zip with one blank, leaving out empty parts and any leading blank: no
  // city, state OH and zip 43004 give "OH 43004".
  std::string place = text(r.city);
  for (const std::string& part : {text(r.state), text(r.zip)})
    if (!part.empty()) place += (place.empty() ? "" : " ") + part;
  out << "Customer " << n << ": " << text(r.name) << "\n";
  out << "  Sort name: " << text(r.sort_name) << "\n";
  out << "  Active:    " << text(r.active) << "\n";
  for (const std::string& line : {text(r.street1), text(r.street2), place, text(r.country)})
    if (!line.empty()) out << "  Address:   " << line << "\n";
  if (r.phone[0]) out << "  Telephone: " << text(r.phone) << "\n";
  // email_of gives an empty string both for a record without an address and for one whose bytes
  // are no address; has_email_bytes tells the two apart.
  const std::string email = billing::email_of(r);
  if (!email.empty()) out << "  E-mail:    " << email << "\n";
  else if (billing::has_email_bytes(r)) out << "  E-mail:    none (the record holds bytes that are no address)\n";
  else out << "  E-mail:    none\n";
}

}  // namespace

// Checks everything that needs no file, so a bad address is refused before the customer file is
// opened. An empty answer means no fault.
std::string customer_usage_fault(const datatools::Arguments& a) {
  std::int32_t n = 0;
  if (a.words.size() != 1 || !customer_number(a.words[0], n)) return "name one customer by its number";
  if (a.has("email") && a.has("no-email")) return "give --email ADDRESS or --no-email, not both";
  if (a.has("email"))
    if (std::string why = billing::email_problem(a.value("email")); !why.empty())
      return "--email " + a.value("email") + ": " + why;
  return "";
}

int customer_command(const datatools::Arguments& a, datatools::ToolContext& c) {
  std::int32_t n = 0;
  customer_number(a.words[0], n);
  billing::CustomerFile file(c.platform, c.office->paths().customer_file());
  const bool change = a.has("email") || a.has("no-email");
  // The file is opened for writing just for a change; showing gets by with reading.
  dos::Status s = change ? file.open() : file.open_for_reading();
  billing::CustomerRecord r{};
  // From here s holds the first failure, whether of the opening or of the reading.
  if (s.ok()) s = file.read(n, r);
  if (!s.ok()) {
    // "Not found" has two meanings: with the file open the number is missing, otherwise the
    // customer file itself is. highest() is asked only in the first case.
    if (s.is_not_found() && file.is_open())
      c.err << "tallowby customer: there is no customer " << n << " (the highest is " << file.highest() << ")\n";
    else
      c.err << "tallowby customer: " << s.message() << "\n";
    return datatools::kExitFailed;
  }
  if (change) {
    // An empty address stands for --no-email. This alters the copy in memory; replace below is
    // what changes the file.
    billing::set_email(r, a.has("email") ? a.value("email") : "");
    // The whole record goes back, so its other fields are written as they were read above.
    if (dos::Status w = file.replace(n, r); !w.ok()) {
      c.err << "tallowby customer: the customer file could not be written; nothing was changed (" << w.message()
            << ")\n";
      return datatools::kExitFailed;
    }
  }
  // After a change this prints the record as handed to replace, without reading it again.
  show(c.out, n, r);
  return datatools::kExitDone;
}

}  // namespace tools
