#include "install/installer.h"

namespace install {

int run_install(dos::Platform&, screen::Kit& kit, const std::string&) {
  kit.console("The Tallowby installer is not ready yet.\n"
              "Until it is, put a billing.ini into this folder by hand and start ./KESTRALP.EXE.\n");
  return 1;
}

}  // namespace install
