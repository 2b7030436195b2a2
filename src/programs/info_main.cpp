// info.exe: shows the user manual (MANUAL.TXT beside it) in a pager.
// The billing program and the installer start it with argument lists of
// their own; the arguments are accepted and not needed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int, char**) {
  const char* manual = "MANUAL.TXT";
  if (access(manual, R_OK) != 0) {
    std::fprintf(stderr, "The user manual MANUAL.TXT is not in this folder.\n");
    return 2;
  }
  const char* pager = std::getenv("PAGER");
  const char* candidates[] = {pager, "/usr/bin/less", "/usr/bin/more", "/bin/more"};
  for (const char* p : candidates) {
    if (p && *p && access(p, X_OK) == 0) {
      execl(p, p, manual, static_cast<char*>(nullptr));
    }
  }
  // No pager: print it.
  FILE* f = std::fopen(manual, "rb");
  if (!f) return 2;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, n, stdout);
  std::fclose(f);
  return 0;
}
