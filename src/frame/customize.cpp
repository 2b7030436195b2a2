// " Customize the system ": billing.ini read again, corrected in the
// business form, checked and saved, and the frame and the office's folders
// made anew; the data folder's lock goes with the data folder.
#include "dos/exit_codes.h"
#include "frame/app.h"
#include "frame/config.h"
#include "frame/screen_frame.h"

namespace billing {

std::string data_folder_in_use(const App& app, bool choose_another) {
  if (app.office.holder() == Office::Holder::kCommand)
    return choose_another ? "The data folder is in use\nby a tallowby command.\nChoose another folder,\nor let it finish first."
                          : "The data folder is in use\nby a tallowby command.\nLet it finish first,\nthen start again.";
  return choose_another ? "The data folder is in use\nby another billing\nprogram. Choose another\nfolder, or leave that\nprogram first."
                        : "The data folder is in use\nby another billing\nprogram. Leave that one\nfirst, then start again.";
}

MenuResult customize_system(App& app) {
  ConfigRecord before = app.config.record;
  // One that cannot be read is passed over, as DOS did: the form shows what is in memory.
  if (!load_config(app).ok()) {
    if (app.exiting()) return kEndProgram;  // billing.ini is gone: the program ends
    app.config.record = before;
  }
  edit_business_info(app);
  // The lock goes with the data folder: another program may be at work on
  // the new one, and the old one is free for others from then on. A folder
  // in use is refused while nothing is saved yet; the same folder under
  // another spelling (a link, other letters) keeps the lock it has.
  bool moved = false;
  for (;;) {
    while (!validate_config(app)) derive_config_values(app);
    // The folders as the new record names them.
    app.locate_office();
    moved = !app.office.holds_lock();
    // A folder that is not there yet is nobody's; it is locked once it is made.
    if (!moved || !app.platform.is_directory(app.office.data_folder()) ||
        !app.office.lock(Office::LockKind::kBillingProgram).is_busy())
      break;
    app.tell(data_folder_in_use(app, true));
    edit_business_info(app);
  }
  if (!app.config.loaded) app.config.loaded = true;  // a read error still writes the corrected record
  save_config(app);
  set_frame_texts(app);
  draw_screen_frame(app);
  prepare_directories(app);
  // Made by another program between the test and the making.
  if (moved && app.office.lock(Office::LockKind::kBillingProgram).is_busy()) {
    app.tell(data_folder_in_use(app, false));
    return app.end_program(dos::kExitDataInUse);
  }
  return kStayInMenu;
}

}  // namespace billing
