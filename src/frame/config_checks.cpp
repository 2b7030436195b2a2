// The record's checks: the one-letter fields and the printer port that
// start-up and Customize insist on before the record is used, and the
// rules every typed directory goes through.
#include <cctype>
#include <cstring>

#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/config.h"

namespace billing {

namespace {

template <std::size_t N>
void upper_slot(char (&slot)[N]) {
  // The bound matters as well as the zero, since a slot filled to its last byte has no terminator.
  for (std::size_t i = 0; i < N && slot[i]; ++i)
    slot[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(slot[i])));
}

bool starts_with_port(const char* port) {
  // Only the first four characters count, so "lpt1:" passes as LPT1.
  std::string p = dos::to_upper(std::string(port, strnlen(port, 4)));
  return p == "LPT1" || p == "LPT2" || p == "LPT3";
}

}  // namespace

char first_upper(const char* slot) { return static_cast<char>(std::toupper(static_cast<unsigned char>(slot[0]))); }

// "C:\MY DATA" is cut to "C:\MY" and comes back as "C:\MY\"; a leading blank leaves nothing and is
// refused as empty.
std::string normalise_directory(const std::string& typed, std::string& problem) {
  std::string d = typed;
  std::size_t blank = d.find(' ');
  if (blank != std::string::npos) d.resize(blank);
  problem.clear();
  if (d.empty()) {
    // An empty path would make the data folder the root of a drive.
    problem = "Directory PATH\nmay not be empty.\nPlease update.";
    return "";
  }
  // A forward slash is added only to a path that starts with one and holds no backslash:
  // "/srv/bill" becomes "/srv/bill/", "C:\BILL" becomes "C:\BILL\".
  if (d.back() != '\\' && d.back() != '/') d.push_back(d.find('\\') == std::string::npos && d[0] == '/' ? '/' : '\\');
  // Counted after the separator is added, so that 35 characters and a closing zero fill the
  // 36-byte slot.
  if (d.size() > 35) {
    problem = "Directory PATH\nis longer than 35\ncharacters with its\nfinal \\.\nPlease update.";
    return "";
  }
  return d;
}

bool normalise_business_fields(ConfigRecord& r, std::string& problem, bool upper_case_directories) {
  upper_slot(r.diskette_drive);
  upper_slot(r.before_or_after);
  upper_slot(r.keyboard_help);
  upper_slot(r.country_on_invoice);
  upper_slot(r.printer_port);
  // The folders are stored one by one: when data_dir is refused, program_dir and the letters have
  // already been changed in r.
  for (char* slot : {r.program_dir, r.data_dir}) {
    std::string typed(slot, strnlen(slot, 36));
    std::string d = normalise_directory(typed, problem);
    if (d.empty()) return false;
    if (upper_case_directories && dos::Drives::is_dos_path(d)) d = dos::to_upper(d);
    // Clearing the whole slot first leaves no tail of a longer old path and supplies the closing
    // zero.
    std::memset(slot, 0, 36);
    std::memcpy(slot, d.data(), d.size());
  }
  return true;
}

bool validate_config(App& app) {
  const ConfigRecord& r = app.config.record;
  const char* message = nullptr;
  char c = first_upper(r.country_on_invoice);
  // Each test further down loads its own letter into c first, and the first failure decides the
  // message.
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
    // The corrected record is not tested here; the caller must call again until the answer is
    // true.
    edit_business_info(app);
    return false;
  }
  app.config.active_printer_port = dos::slot_text(r.printer_port);
  return true;
}

}  // namespace billing
