// Housekeeping: deleting an earlier year's history, the backup advice, and
// program updates from an update disk.
#include <cctype>
#include <string>
#include <vector>

#include "dos/exit_codes.h"
#include "dos/text_slot.h"
#include "frame/app.h"
#include "frame/screen_frame.h"
#include "ledgers/ledger_file.h"
#include "periodend/handlers.h"
#include "periodend/period_end.h"
#include "screen/form.h"
#include "stores/ledger_store.h"

namespace billing {

namespace {

const char* const kUpdateTitle =
    "Installation is now complete.\nIf a failure occurred press Esc(ape), and the new version will be replaced by "
    "the old version.\n(File Not Found is NOT an ERROR!)\nIf no failures occurred then press ENTER and the program "
    "will return to DOS, you can restart the program so that the new program changes will take effect!\n";

// The batch file of the update disk in the drive's folder: NAME or NAME.BAT,
// in any case. Empty when there is none.
std::string find_batch(App& app, const std::string& drive, const std::string& name) {
  std::string folder = drive + ":";
  for (const std::string& wanted : {name, name + ".BAT"}) {
    // A drive that cannot be listed has no batch file to offer.
    for (const std::string& found : app.office.drives().find(folder, wanted).value_or({}))
      if (dos::equal_ignoring_case(found, wanted)) {
        std::string native = app.path(folder);
        if (!native.empty() && native.back() != '/') native.push_back('/');
        return native + found;
      }
  }
  return "";
}

// CALL d:NAME d: runs the disk's script with the drive letter as its one
// argument, the screen given back to it meanwhile. False when it could not run.
bool call_batch(App& app, const std::string& drive, const std::string& name) {
  std::string program = find_batch(app, drive, name);
  if (program.empty()) {
    app.tell("There is no " + name + " file on drive " + drive + ": (the folder " + app.path(drive + ":") + ").", 40);
    return false;
  }
  if (!app.platform.is_executable(program)) {
    app.tell("The file " + program + " is not a program this system can run.", 40);
    return false;
  }
  app.kit.clear_screen(screen::colour(screen::Colour::kScreen));
  app.kit.terminal().present(app.kit.screen());
  app.kit.terminal().suspend();
  // The script's own exit status is its affair: only one that did not run to its end stops here.
  if (dos::Result<int> ended = app.platform.run_and_wait(program, {program, drive}); !ended.ok()) {
    app.tell(dos::with_cause("The file " + program + " could not be started.", ended.status()), 40);
    return false;
  }
  return true;
}

}  // namespace

MenuResult backup_files(App& app) {
  app.help.show(5, 3);
  return kStayInMenu;
}

MenuResult delete_prior_history(App& app) {
  char selected_year[3];
  dos::set_slot(selected_year, "00");
  screen::Form form;
  form.set_border(screen::Border::kBoxPrompt);
  form.place(6, 13);
  form.label(0, 0, "The function of this program is to reclaim space on the");
  form.label(2, 0, "Hard Drive.  It does it by deleting History Files that");
  form.label(4, 0, "were created during PRIOR years (will not delete this");
  form.label(6, 0, "year).  To STOP the program enter the current  year.");
  form.label(8, 0, "Please enter the two digit year of your choice");
  form.text(8, 47, 2, selected_year, "Enter two digit year ie. 89 for 1989");
  form.run(app.kit);
  form.hide(app.kit);
  // The preset 00 left as it stands cancels; a 00 typed is the year 00.
  const bool typed = form.fields()[0].typed_into;

  // Exactly the two digits as typed: the one command that deletes files
  // guesses nothing, not even a leading 0 before a single digit.
  std::string year = dos::slot_text(selected_year);
  bool two_digits = year.size() == 2 && std::isdigit(static_cast<unsigned char>(year[0])) &&
                    std::isdigit(static_cast<unsigned char>(year[1]));
  if (typed && !two_digits) {
    app.tell("\"" + year + "\" is not a two digit year: type both digits, like 05. Nothing was deleted.");
  } else if (typed && year < app.date.current_year2 && year != app.date.next_year2) {
    // A year is one of this century, deleted when it comes before this
    // one: the current year stops, a later one is not there yet. The one
    // exception is at the century's turn: in 2099 the next year, 00, sorts
    // first, and in December the year-end has already made its histories.
    // Exactly the names of that year's history files, never a pattern.
    // The folder the names were found in; the ledgers by those names.
    const std::string& folder = app.office.data_folder();
    std::vector<std::string> failed;
    bool removed = false;
    DataListing year_files;
    dos::Status why = app.office.list_histories(year, year_files);
    const bool listed = why.ok();
    for (const LedgerFile& f : year_files.ledgers) {
      if (dos::Status s = app.office.ledger(f).remove(); s.ok()) {
        removed = true;
      } else {
        failed.push_back(f.name);
        why = s;
      }
    }
    // The deletions on the disk itself, not only in the system's memory.
    const dos::Status synced = removed ? app.platform.sync_directory(folder) : dos::Status();
    if (!listed)
      app.tell(dos::with_cause("The history files of " + year + " could not be found. Nothing was deleted.", why), 40);
    else if (!failed.empty())
      app.tell(dos::with_cause("These history files could not be deleted: " + name_list(failed) + ".", why), 40);
    else if (!synced.ok())
      app.tell(dos::with_cause("The history files were deleted, but the deletion could not be made safe on the disk.",
                               synced),
               40);
  }
  draw_screen_frame(app);
  return kStayInMenu;
}

MenuResult install_updates(App& app) {
  draw_screen_frame(app);
  std::string drive = dos::to_upper(dos::slot_text(app.config.record.diskette_drive));
  app.kit.message_box("Insert UPDATE disk into drive " + drive + "! Then", screen::kNoticeWidth);
  if (!call_batch(app, drive, "UPDATE")) {
    // Nothing was installed: the question would only mislead.
    draw_screen_frame(app);
    return kStayInMenu;
  }
  draw_screen_frame(app);
  if (app.kit.choice_list(kUpdateTitle, confirm_panel_result, 6, 12, 8, 50, screen::colour(screen::Colour::kWindow),
                          screen::Border::kBox) != 0) {
    app.kit.clear_screen(screen::colour(screen::Colour::kScreen));
    return app.end_program(dos::kExitProgramUpdate);
  }
  call_batch(app, drive, "RESTORE");
  draw_screen_frame(app);
  return kStayInMenu;
}

}  // namespace billing
