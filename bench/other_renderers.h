// Other PDF renderers over the same printer stream, for the bench to set
// beside the program's own: cairo's PDF surface and libharu, on letter.
#pragma once

#include <string>

namespace bench {

bool render_with_cairo(const std::string& capture, const std::string& out, int& pages, std::string& error);
bool render_with_haru(const std::string& capture, const std::string& out, int& pages, std::string& error);

}  // namespace bench
