// tallowby_manuals: the manual pages and the bash completion of tallowby,
// made at build time from the command table (tools/manuals.h).
//   tallowby_manuals OUT_FOLDER PROGRAMS_PAGE
// writes OUT_FOLDER/man1/tallowby.1.gz, man1/tallowby-COMMAND.1.gz for each
// command, man7/tallowby.7.gz (from PROGRAMS_PAGE, a text laid out as the
// --help pages are) and bash-completion/tallowby.
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/version.h"
#include "tools/command.h"
#include "tools/manuals.h"

namespace {

// gzip as man-db reads it, with no name or time in its header, so that a
// build makes the same bytes each time.
std::string gzipped(const std::string& text) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : "";
}

bool write(dos::Platform& p, const std::string& path, const std::string& bytes) {
  auto f = p.open(path, dos::kWrite | dos::kFresh);
  if (!f.ok() || bytes.empty()) return false;
  dos::Status written = (*f)->write(bytes.data(), bytes.size());
  dos::Status closed = (*f)->close();
  return written.ok() && closed.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tallowby_manuals OUT_FOLDER PROGRAMS_PAGE\n", stderr);
    return 2;
  }
  const std::string out = argv[1];
  auto p = dos::make_posix_platform();
  for (const char* folder : {"", "/man1", "/man7", "/bash-completion"})
    if (!p->is_directory(out + folder)) static_cast<void>(p->make_directory(out + folder));
  auto programs_page = dos::read_whole_file(*p, argv[2]);
  if (!programs_page.ok()) {
    std::fprintf(stderr, "tallowby_manuals: %s\n", programs_page.status().message().c_str());
    return 1;
  }

  std::vector<std::string> commands_pages;
  for (const tools::Command& c : tools::commands()) commands_pages.push_back(tools::page_name(c.name) + "(1)");
  std::vector<std::string> tool_see_also = commands_pages;
  tool_see_also.push_back("tallowby(7)");
  const std::string version = dos::kVersion;

  bool ok = write(*p, out + "/man1/tallowby.1.gz",
                  gzipped(tools::roff_page(tools::tool_page(), "tallowby", 1, version, tool_see_also)));
  for (const tools::Command& c : tools::commands()) {
    const std::string name = tools::page_name(c.name);
    ok = write(*p, out + "/man1/" + name + ".1.gz",
               gzipped(tools::roff_page(tools::help_page(c), name, 1, version, {"tallowby(1)", "tallowby(7)"}))) &&
         ok;
  }
  ok = write(*p, out + "/man7/tallowby.7.gz",
             gzipped(tools::roff_page(*programs_page, "tallowby", 7, version, {"tallowby(1)"}))) &&
       ok;
  ok = write(*p, out + "/bash-completion/tallowby", tools::bash_completion()) && ok;
  if (!ok) {
    std::fprintf(stderr, "tallowby_manuals: the pages could not all be written in %s\n", out.c_str());
    return 1;
  }
  return 0;
}
