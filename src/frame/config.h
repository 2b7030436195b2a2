// The configuration: the 376-byte record that is the whole of billing.ini,
// the values derived from it (paths, drives, page heading lines), and the
// business-information form that corrects it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace billing {

struct App;

struct ConfigRecord {
  char business_name[41];
  char business_street1[36];
  char business_street2[31];
  char business_city[21];
  char business_state[17];
  char business_zip[11];
  char business_phone[23];
  char service_message[36];
  float sales_tax_rate;
  char due_day[3];
  char diskette_drive[2];
  char before_or_after[2];
  char program_dir[36];
  char data_dir[36];
  char keyboard_help[2];
  char business_country[19];
  char country_on_invoice[2];
  char printer_port[6];
  unsigned char reserved1[8];
  char version_text[26];
  unsigned char reserved2[14];
};

static_assert(sizeof(ConfigRecord) == 376);
static_assert(offsetof(ConfigRecord, business_name) == 0);
static_assert(offsetof(ConfigRecord, business_street1) == 41);
static_assert(offsetof(ConfigRecord, business_street2) == 77);
static_assert(offsetof(ConfigRecord, business_city) == 108);
static_assert(offsetof(ConfigRecord, business_state) == 129);
static_assert(offsetof(ConfigRecord, business_zip) == 146);
static_assert(offsetof(ConfigRecord, business_phone) == 157);
static_assert(offsetof(ConfigRecord, service_message) == 180);
static_assert(offsetof(ConfigRecord, sales_tax_rate) == 216);
static_assert(offsetof(ConfigRecord, due_day) == 220);
static_assert(offsetof(ConfigRecord, diskette_drive) == 223);
static_assert(offsetof(ConfigRecord, before_or_after) == 225);
static_assert(offsetof(ConfigRecord, program_dir) == 227);
static_assert(offsetof(ConfigRecord, data_dir) == 263);
static_assert(offsetof(ConfigRecord, keyboard_help) == 299);
static_assert(offsetof(ConfigRecord, business_country) == 301);
static_assert(offsetof(ConfigRecord, country_on_invoice) == 320);
static_assert(offsetof(ConfigRecord, printer_port) == 322);
static_assert(offsetof(ConfigRecord, reserved1) == 328);
static_assert(offsetof(ConfigRecord, version_text) == 336);
static_assert(offsetof(ConfigRecord, reserved2) == 362);

struct ConfigState {
  ConfigRecord record{};
  bool loaded = false;  // billing.ini read by load_config and not yet saved

  std::string active_printer_port;
  std::string customer_file_path;   // DOS or native form, as data_dir gives it
  std::string index_file_path;
  std::string invoice_number_path;
  int program_drive = 0;
  int data_drive = 0;
  std::string data_command_path;    // data_dir with its last backslash a blank

  std::string heading_name_line;
  std::string heading_street1_line;
  std::string heading_street2_line;
  std::string heading_city_line;
  std::string heading_phone_line;
  std::string heading_country_line;

  std::string title_line;
  std::string footer_line;
};

// The form's directory rules: cut at the first blank, end with a backslash.
// Empty when the result would not be a usable directory; `problem` then says why.
std::string normalise_directory(const std::string& typed, std::string& problem);
// (40 - L/2) blanks, then the text.
std::string centred_heading(const std::string& text);
// Upper-cases the one-letter fields and the port, applies the directory rules.
// False, with the message to show, when a directory is refused.
bool normalise_business_fields(ConfigRecord& r, std::string& problem, bool upper_case_directories);

// 1 loaded, 0 read error. A missing file ends the program (exit code 0):
// App::exit_code is set and -1 returned.
int load_config(App& app);
int validate_config(App& app);
void save_config(App& app);
// Runs the business-information form over a record until its directories are usable.
void run_business_form(App& app, ConfigRecord& r, bool upper_case_directories);
void edit_business_info(App& app);
void derive_config_values(App& app);
void build_print_heading(App& app);
void prepare_directories(App& app);
int customize_system(App& app);

}  // namespace billing
