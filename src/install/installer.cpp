// The installer's start-up, title frame, menus and the entries that start
// the document viewer and hand over to the billing program.
#include "install/installer.h"

#include <cstdio>
#include <vector>

#include "dos/exit_codes.h"
#include "frame/screen_frame.h"
#include "screen/help.h"
#include "screen/menu.h"

namespace install {

namespace {

std::string formatted(const char* pattern, const char* value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

std::string error_line(const char* pattern, int code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, code);
  return buf;
}

// Plain text for the console. On a DOS screen it stays where it was printed,
// over the cleared screen; here the screen is redrawn after it, so it is put
// on the screen as well, from the top left corner.
void console_over_screen(screen::Kit& kit, const std::string& text) {
  kit.console(text);
  int row = 0, col = 0;
  for (char c : text) {
    if (c == '\n') {
      ++row, col = 0;
    } else if (row < kit.screen_rows() && col < kit.screen_cols()) {
      kit.screen().put(row, col++, static_cast<unsigned char>(c), screen::colour(screen::Colour::kScreen));
    }
  }
}

// Shows the screen as it stands and gives the terminal to another program.
void hand_terminal_over(screen::Kit& kit) {
  kit.terminal().present(kit.screen());
  kit.terminal().suspend();
}

}  // namespace

InstallNames make_install_names() {
  InstallNames n;
  n.program_file = formatted("KESTRAL%s.EXE", "P");
  n.viewer_argument = formatted("%s", "Riraza");
  n.document_set = formatted("KESTRAL%s", "P");
  return n;
}

void draw_title_frame(screen::Kit& kit) {
  screen::Screen& s = kit.screen();
  int cols = kit.screen_cols(), rows = kit.screen_rows();
  s.fill(1, 0, rows - 2, cols, ' ', screen::colour(screen::Colour::kScreen));
  s.fill(0, 0, 1, cols, ' ', screen::colour(screen::Colour::kBar));
  s.text(0, cols / 2 - 22, "The Tallowby program INSTALL function.", screen::colour(screen::Colour::kBar));
  s.fill(rows - 1, 0, 1, cols, ' ', screen::colour(screen::Colour::kInstallFooter));
  s.show_cursor(false);
}

billing::MenuResult customize(billing::App& app) {
  app.help.show(11, 1);
  install_configuration(app);
  return billing::kStayInMenu;
}

billing::MenuResult view_files(billing::App& app, const InstallNames& names) {
  screen::Kit& kit = app.kit;
  kit.clear_screen(screen::colour(screen::Colour::kScreen));
  hand_terminal_over(kit);
  // -1 when it could not be started or did not end by itself, as SPAWNL gave it.
  dos::Result<int> ended =
      app.platform.run_and_wait(app.path("info.exe"), {"info.exe", names.document_set, names.viewer_argument});
  int rc = ended.value_or(-1);
  if (rc != 0) {
    console_over_screen(kit, error_line("\nSPAWNL returned error code %d!\n", rc));
    // The frame drawn next would cover the line before anyone could read it.
    kit.screen().text(3, 0, "Press any key to go back to the menu.", screen::colour(screen::Colour::kScreen));
    kit.read_key();
  }
  draw_title_frame(kit);
  return billing::kStayInMenu;
}

billing::MenuResult start_billing_program(billing::App& app, const InstallNames& names) {
  screen::Kit& kit = app.kit;
  kit.clear_screen(screen::colour(screen::Colour::kScreen));
  hand_terminal_over(kit);
  // Only returns when the billing program could not be started.
  // The console line is the one EXECL's failure printed: -1, whatever the cause.
  static_cast<void>(app.platform.exec(app.path(names.program_file), {names.program_file}));
  console_over_screen(kit, error_line("\nEXECL returned error code %d!\n", -1));
  return billing::kStayInMenu;
}

int run_install(dos::Platform& platform, screen::Kit& kit, const std::string& start_folder) {
  billing::App app(platform, kit, start_folder);

  kit.clear_screen(screen::colour(screen::Colour::kScreen));  // CLS
  const InstallNames names = make_install_names();
  kit.clear_screen(screen::colour(screen::Colour::kScreen));
  billing::setup_colours(app);

  auto help_file = platform.open(app.path("main.hlp"), dos::kRead);
  if (!help_file.ok()) {
    kit.console("Could not open the help file MAIN.HLP\n");
    return dos::kExitNoHelpFile;
  }
  // Without help the installer still works: F1 and the help screens show nothing.
  app.help.open(std::move(help_file).value(), &kit, 6000, billing::help_look());
  kit.help = [&app](int chapter, int paragraph) { app.help.show(chapter, paragraph); };

  draw_title_frame(kit);
  app.help.show(7, 1);
  app.help.show(10, 1);

  screen::Menu task{"TASK MENU (PF1 HELP)       ",
                    13,
                    {
                        {" Customize               ", "Sets up YOUR data.          ", nullptr,
                         [&app] { return customize(app); }},
                        {" View Files              ", "View or Print documentation.", nullptr,
                         [&app, &names] { return view_files(app, names); }},
                        {" Start Tallowby          ", "Install is now complete.    ", nullptr,
                         [&app, &names] { return start_billing_program(app, names); }},
                        {" Quit                    ", "Return to the Main Menu.    ", nullptr, nullptr},
                    }};
  screen::Menu main_menu{"MAIN MENU   (PF1 HELP)        ",
                         12,
                         {
                             {" Task Menu               ", "Tasks to be performed       ", &task, nullptr},
                             {" Quit INSTALL program    ", "Return to DOS.              ", nullptr, nullptr},
                         }};
  const std::vector<std::string> leave_rows = {
      "***PRESS ONE OF THE FOLOWING KEYS***",
      "   Enter/Return key to answer YES!",
      "     Esc(ape) key to answer NO!",
  };
  const screen::MenuLook look;
  for (;;) {
    screen::menu_tree_run(kit, main_menu, kit.screen_rows() / 2 - 10, 20, look, 0);
    if (kit.choice_list("Do you really want to leave the Install program?", leave_rows, 4, 20, 6, 40,
                        screen::colour(screen::Colour::kWindow), screen::Border::kBox) != 0)
      break;
  }

  kit.clear_screen(screen::colour(screen::Colour::kScreen));  // CLS
  hand_terminal_over(kit);
  return dos::kExitDone;
}

}  // namespace install
