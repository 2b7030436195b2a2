// What a menu handler returns. A handler runs to completion over the
// program object; then either the menu stays, or every menu closes because
// the handler ended the program (App::end_program sets the exit code). The
// values are the screen kit's: 0 keeps a menu up.
#pragma once

namespace billing {

enum MenuResult : int { kStayInMenu = 0, kEndProgram = 1 };

}  // namespace billing
