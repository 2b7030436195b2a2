// The installer: introductory help, the first billing.ini from defaults,
// the document viewer, and the hand-over to the billing program.
//
// It shares nothing in memory with the billing program; it builds a
// billing::App of its own only to reuse the business-information form,
// the help reader and the colour set-up.
#pragma once

#include <string>

#include "dos/platform.h"
#include "frame/app.h"
#include "frame/config.h"
#include "screen/kit.h"

namespace install {

// The names built once at start.
struct InstallNames {
  std::string program_file;     // the billing program: KESTRALP.EXE
  std::string viewer_argument;  // the viewer's second argument: Riraza
  std::string document_set;     // the viewer's first argument: KESTRALP
};
InstallNames make_install_names();

// The record the set-up form starts from when there is no usable billing.ini.
billing::ConfigRecord default_configuration();

// The Customize work: the form over the values of an existing billing.ini
// that is whole and passes the tests, else over the defaults; the
// installer's tests, then billing.ini replaced as a whole. 1 once the record was written (also
// when the write failed and was reported), 0 when billing.ini could not be
// opened or read, or a billing program is at work on the office it names
// (with a notice). The old billing.ini stays as it was until the new
// record has passed its tests.
int install_configuration(billing::App& app);

// The menu entries; each keeps the TASK MENU up.
billing::MenuResult customize(billing::App& app);
billing::MenuResult view_files(billing::App& app, const InstallNames& names);
billing::MenuResult start_billing_program(billing::App& app, const InstallNames& names);

// The title frame over the whole screen.
void draw_title_frame(screen::Kit& kit);

// The installer from start to end; its exit code.
int run_install(dos::Platform& platform, screen::Kit& kit, const std::string& start_folder);

}  // namespace install
