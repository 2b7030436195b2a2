// Starting the document viewer info.exe from the start folder.
#include <cerrno>
#include <cstdio>
#include <string>

#include "frame/app.h"
#include "frame/screen_frame.h"
#include "reports/handlers.h"

namespace billing {

MenuResult view_files(App& app) {
  app.kit.clear_screen(screen::colour(screen::Colour::kScreen));
  std::string viewer = app.path("info.exe");
  // -1 when the viewer could not be started or did not end by itself, as SPAWNL gave it.
  int result = -1;
  dos::Status why = dos::Status::from_errno(dos::Status::Op::kStart, viewer, ENOENT);
  if (app.platform.is_executable(viewer)) {
    app.kit.terminal().present(app.kit.screen());
    app.kit.terminal().suspend();
    dos::Result<int> ended = app.platform.run_and_wait(viewer, {"info.exe", "KESTRIP", "Zuvudur"});
    if (ended.ok()) result = *ended;
    else why = ended.status();
  }
  if (result != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "\nSPAWNL returned error code %d!\n", result);
    app.kit.console(line);
  }
  draw_screen_frame(app);
  // The console line is drawn over at once; say it where it can be read.
  if (result == -1)
    app.tell(dos::with_cause("The document viewer info.exe could not be started.", why) +
                 " It belongs in the folder " + app.office.program_folder() + ".",
             40);
  else if (result != 0)
    app.tell("The document viewer info.exe ended with error code " + std::to_string(result) + ".", 40);
  return kStayInMenu;
}

}  // namespace billing
