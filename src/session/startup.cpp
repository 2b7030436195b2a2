// The billing program's start-up, in its fixed order, and its end.
#include <cstdio>

#include "customers/customer_file.h"
#include "customers/index_file.h"
#include "dos/exit_codes.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/config.h"
#include "frame/screen_frame.h"
#include "periodend/period_end.h"
#include "session/menus.h"
#include "session/session.h"

namespace billing {

namespace {

int finish(App& app, int code) {
  app.kit.clear_screen(screen::colour(screen::Colour::kScreen));
  app.kit.terminal().suspend();
  return code;
}

// The start-up steps; `unsettled` gets why what a stopped month-end left
// could not be put in order.
int start(App& app, std::string& unsettled) {
  screen::Kit& kit = app.kit;
  kit.clear_screen(screen::colour(screen::Colour::kScreen));

  auto help_file = app.platform.open(app.path("main.hlp"), dos::kRead);
  if (!help_file.ok()) {
    kit.console("Could not open the help file MAIN.HLP\n");
    return dos::kExitNoHelpFile;
  }

  app.date = make_date_context(app.platform.local_time(app.platform.now()));

  // A restore cut off in this office is finished (or what it staged
  // removed) before billing.ini is read; while one is at work the program
  // keeps off the office.
  bool restored = false;
  if (dos::Status s = app.office.settle_restore(&restored); !s.ok()) {
    app.tell(s.is_busy() ? "A restore is at work\non this office.\nLet it finish first,\nthen start again."
                         : dos::with_cause("A restore of this office\nwas cut off and could\nnot be finished.", s));
    return finish(app, dos::kExitDataInUse);
  }
  if (restored) app.tell("A restore of this office\nwas cut off. It is\nnow finished.");

  if (!load_config(app).ok()) {
    if (app.exiting()) return finish(app, app.exit_code);
    // A read error ends the program before the screen is used, with its
    // exit code and no word, as DOS did.
    kit.terminal().suspend();
    return dos::kExitConfigUnreadable;
  }
  while (!validate_config(app)) {
  }
  prepare_directories(app);
  // Before anything is written: a second program on the same data stops
  // here, and so does one that finds a command of the tool at work.
  if (app.office.lock(Office::LockKind::kBillingProgram).is_busy()) {
    app.tell(data_folder_in_use(app, false));
    return finish(app, dos::kExitDataInUse);
  }
  set_frame_texts(app);
  save_config(app);

  // An empty customer file when there is none; the highest number from it.
  {
    CustomerFile customers = office_customer_file(app);
    static_cast<void>(open_customers(app, customers));
  }

  app.date.history_year =
      app.office.has_month_end_marker(app.date.current_year2) ? app.date.next_year2 : app.date.current_year2;
  app.date.is_december = app.date.next_month2 == "01";
  // What a month-end stopped part-way left (part of a month in a history
  // file) is put back before anything reads it.
  unsettled = settle_month_end(app);

  draw_screen_frame(app);

  if (app.help.open(std::move(help_file).value(), &kit, 1800, help_look()) != 0) {
    kit.console("Could not initialize the Help System!\n");
    return dos::kExitNoHelp;
  }
  kit.help = [&app](int chapter, int paragraph) { app.help.show(chapter, paragraph); };
  // An index left by another office or an older customer file (a restore,
  // a copy) would open the wrong customer from the lookup by letter.
  rebuild_index_unless_it_matches(app);

  return -1;
}

}  // namespace

int start_billing(App& app) {
  std::string unsettled;
  return start(app, unsettled);
}

int run_billing(App& app) {
  std::string unsettled;
  int code = start(app, unsettled);
  if (code >= 0) return code;
  char k = app.config.record.keyboard_help[0];
  if (k == 'Y' || k == 'y') app.help.show(7, 1);
  // A month-end stopped part-way (the program killed, the power gone) is to
  // be finished before anything else is done with the data.
  tell_unfinished_month_end(app, unsettled);
  run_main_menu(app);
  return finish(app, app.exiting() ? app.exit_code : dos::kExitDone);
}

}  // namespace billing
