// The configuration: the 376-byte record that is the whole of billing.ini,
// the values derived from it (the page heading lines, the frame's texts),
// and the business-information form that corrects it. The record's checks
// are in config_checks.cpp, billing.ini and what is derived from it in
// config_file.cpp, the form in business_form.cpp, the menu handler in
// customize.cpp. The data files are the office's (App::office).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/status.h"
#include "frame/menu_result.h"
#include "stores/config_record.h"
#include "stores/printed.h"

namespace billing {

struct App;

struct ConfigState {
  ConfigRecord record{};
  bool loaded = false;  // billing.ini read by load_config and not yet saved

  std::string active_printer_port;

  std::string heading_name_line;
  std::string heading_street1_line;
  std::string heading_street2_line;
  std::string heading_city_line;
  std::string heading_phone_line;
  std::string heading_country_line;

  std::string title_line;
  std::string footer_line;
};

// A one-letter field's letter in upper case: the fields are tested on their
// first character only, without regard to case.
char first_upper(const char* slot);
// The form's directory rules: cut at the first blank, end with a backslash.
// Empty when the result would not be a usable directory; `problem` then says why.
std::string normalise_directory(const std::string& typed, std::string& problem);
// Upper-cases the one-letter fields and the port, applies the directory rules.
// False, with the message to show, when a directory is refused.
bool normalise_business_fields(ConfigRecord& r, std::string& problem, bool upper_case_directories);

// Reads billing.ini into the configuration. One that cannot be opened is
// told as missing and ends the program (exit code 0: App::exiting());
// one that opens and cannot be read fails with its cause, the record in
// memory as it was.
dos::Status load_config(App& app);
// True when the record's one-letter fields and port are usable; else the
// fault is told and the business form shown again, and false returned.
bool validate_config(App& app);
void save_config(App& app);
// Runs the business-information form over a record until its directories are usable.
void run_business_form(App& app, ConfigRecord& r, bool upper_case_directories);
void edit_business_info(App& app);
void derive_config_values(App& app);
void build_print_heading(App& app);
void prepare_directories(App& app);
MenuResult customize_system(App& app);
// The notice for a data folder whose lock another program holds, naming
// which kind; `choose_another` for Customize, which offers another folder.
std::string data_folder_in_use(const App& app, bool choose_another);

}  // namespace billing
