// info.exe: shows the user manual MANUAL.TXT in a pager. The billing program
// starts it as "info.exe KESTRIP Zuvudur" and the installer as
// "info.exe KESTRALP Riraza"; both lists, and none, are accepted. The manual
// is looked for in the current folder, then beside the program, in any case.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// A name in a folder, matched without regard to case; empty when missing.
std::string find_in(const std::string& folder, const char* name) {
  DIR* d = opendir(folder.c_str());
  if (!d) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name) == 0) {
      found = folder + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

std::string program_folder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash) return "";
  *slash = '\0';
  return path;
}

// Lets a person read a message before the calling program takes the screen back.
void wait_for_enter() {
  if (!isatty(STDIN_FILENO)) return;
  std::fputs("Press Enter to go back.", stdout);
  std::fflush(stdout);
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
}

bool known_arguments(int argc, char** argv) {
  if (argc <= 1) return true;
  if (argc != 3) return false;
  return (std::strcmp(argv[1], "KESTRIP") == 0 && std::strcmp(argv[2], "Zuvudur") == 0) ||
         (std::strcmp(argv[1], "KESTRALP") == 0 && std::strcmp(argv[2], "Riraza") == 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!known_arguments(argc, argv)) {
    std::fprintf(stderr,
                 "info.exe shows the Tallowby user manual. It is started by the billing program and the\n"
                 "installer, or by itself without arguments.\n");
    return 2;
  }
  char cwd[PATH_MAX];
  std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string beside = program_folder();
  std::string manual = find_in(here, "MANUAL.TXT");
  if (manual.empty() && !beside.empty()) manual = find_in(beside, "MANUAL.TXT");
  if (manual.empty()) {
    std::printf("\nThe user manual MANUAL.TXT was not found in %s", here.c_str());
    if (!beside.empty() && beside != here) std::printf(" nor in %s", beside.c_str());
    std::printf(".\nCopy MANUAL.TXT from the program folder into one of them.\n");
    wait_for_enter();
    return 2;
  }

  const char* pager = std::getenv("PAGER");
  const char* candidates[] = {pager, "/usr/bin/less", "/bin/less", "/usr/bin/more", "/bin/more"};
  for (const char* p : candidates) {
    if (!p || !*p || access(p, X_OK) != 0) continue;
    pid_t pid = fork();
    if (pid == 0) {
      execl(p, p, manual.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) break;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 127) return WEXITSTATUS(status) == 0 ? 0 : 1;
  }

  // No pager: print it and wait.
  FILE* f = std::fopen(manual.c_str(), "rb");
  if (!f) {
    std::printf("\nThe user manual %s cannot be read.\n", manual.c_str());
    wait_for_enter();
    return 2;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) std::fwrite(buf, 1, n, stdout);
  std::fclose(f);
  wait_for_enter();
  return 0;
}
