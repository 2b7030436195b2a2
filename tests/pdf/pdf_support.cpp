/*
 * Runs outside programs over pipes and turns their output into values that tests can compare with
 * the emulator's pages. A stream goes two ways: emulate gives the pages it promises, and
 * render_to_file makes the PDF that words, grid_text and layout_text read back through poppler.
 * The results of layouts tie the two together, because they turn points into lines and columns, so
 * they must be computed from the same pages and paper as the PDF. Nothing is cached between calls:
 * the file must be complete on disk before it is read, and reading it again starts the programs
 * again.
 */
#include "pdf_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pdf/pdf_writer.h"

extern char** environ;

namespace pdf_testing {

// Takes code points below 0x10000: there are branches for one, two and three bytes.
std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // U+2554 becomes E2 95 94: the top four bits are 2, the middle six 0x15, the last six 0x14.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Both ways of feeding end in the same finish call, so a difference between their pages comes from
// how the bytes were split.
std::vector<pdf::Page> emulate(const std::string& stream, bool byte_by_byte) {
  Collected sink;
  pdf::Emulator printer(sink);
  if (byte_by_byte) {
    for (char c : stream) printer.feed(&c, 1);
  } else {
    printer.feed(stream.data(), stream.size());
  }
  printer.finish();
  return sink.pages;
}

// Lines are kept as text() gives them, while grid_text drops empty lines at a page's end, so the
// two can be equal only where text() does not end in one.
std::vector<std::vector<std::string>> texts(const std::vector<pdf::Page>& pages) {
  std::vector<std::vector<std::string>> out;
  for (const pdf::Page& p : pages) {
    std::vector<std::string> lines;
    for (const std::u32string& l : p.text()) lines.push_back(utf8(l));
    out.push_back(lines);
  }
  return out;
}

// Output and error are read as they come, so a child that fills one pipe is not left waiting while
// the other is read to its end. The status stays -1 when the pipes cannot be made or the program
// does not start.
Ran run(const std::vector<std::string>& argv, const std::string& input, const std::map<std::string, std::string>& env) {
  // A program may end without reading all its input (a port script that
  // refuses its printer): the write then fails, it does not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  Ran r;
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's ends out of the child. A child holding the write end of its
  // own input would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not carry the close-on-exec flag, so they outlast the exec while
  // the originals are closed.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // An inherited variable gives way to one of the same name in env, so the child does not find
    // two values for it.
    if (!env.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
  // The pointers are collected only once the strings are all in place, since a later push_back
  // could move them. The argument list is copied because exec takes pointers to non-const
  // characters.
  std::vector<char*> args, envp;
  std::vector<std::string> a = argv;
  for (std::string& s : a) args.push_back(s.data());
  args.push_back(nullptr);
  for (std::string& s : environment) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid;
  int rc = ::posix_spawnp(&pid, a[0].c_str(), &actions, nullptr, args.data(), envp.data());
  // The parent must also give up its copies of the child's ends: while it held out[1] or err[1],
  // reading would not come to the end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // No child exists here, so there is nothing to wait for.
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    r.err = "could not start " + a[0];
    return r;
  }
  std::size_t written = 0;
  int to_child = in[1];
  // Closing at once lets a child that reads its standard input see the end instead of waiting. The
  // -1 marks the pipe as closed for the loop and for the cleanup after it.
  if (input.empty()) {
    ::close(to_child);
    to_child = -1;
  }
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd p[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {to_child, POLLOUT, 0}};
    // poll passes over a negative descriptor, so a finished stream drops out while the indexes of
    // the others stay the same.
    if (!out_open) p[0].fd = -1;
    if (!err_open) p[1].fd = -1;
    // The limit is on thirty seconds of silence, not on the whole run. What was read until then is
    // kept.
    if (::poll(p, 3, 30000) <= 0) break;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN. The read then returns 0, which clears the
      // stream's flag and lets the loop end.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? out_open : err_open) = false;
      }
    }
    if (to_child >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(to_child, input.data() + written, std::min<std::size_t>(input.size() - written, 65536));
      if (n > 0) written += static_cast<std::size_t>(n);
      // A failed write ends the input just as the last byte does, and the close tells the child
      // that no more will come.
      if (n < 0 || written == input.size()) {
        ::close(to_child);
        to_child = -1;
      }
    }
  }
  if (to_child >= 0) ::close(to_child);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  // A signal may interrupt the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string tallowby() { return std::string(PROGRAM_FOLDER) + "/tallowby"; }

namespace {

// The leading blank keeps a name from matching the end of a longer one, and the 3 steps over
// blank, equals sign and quote: for xMin the value starts 7 after the blank. A missing attribute
// gives an empty string, which atof reads as 0.
std::string attribute(const std::string& tag, const std::string& name) {
  std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  at += name.size() + 3;
  return tag.substr(at, tag.find('"', at) - at);
}

// One pass, so a replaced character is not read again: &amp;lt; becomes &lt; and not a less-than
// sign. Unknown names are kept as they stand.
std::string unescaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    std::size_t end = s.find(';', i);
    std::string name = s.substr(i + 1, end - i - 1);
    if (name == "amp") out += "&";
    else if (name == "lt") out += "<";
    else if (name == "gt") out += ">";
    else if (name == "quot") out += "\"";
    else if (name == "apos") out += "'";
    else out += "&" + name + ";";
    // The loop's own step then moves past the semicolon.
    i = end;
  }
  return out;
}

// Empty lines in the middle are kept, but a newline at the very end does not add one.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Relies on pdftotext writing each word element on a line of its own. A word belongs to the page
// whose tag was met last.
std::vector<Word> words(const std::string& pdf_path) {
  Ran r = run({"pdftotext", "-bbox", pdf_path, "-"});
  std::vector<Word> out;
  int page = 0;
  for (const std::string& line : split_lines(r.out)) {
    std::size_t tag = line.find('<');
    if (tag == std::string::npos) continue;
    if (line.compare(tag, 6, "<page ") == 0) ++page;
    if (line.compare(tag, 6, "<word ") != 0) continue;
    Word w;
    w.page = page;
    w.x_min = std::atof(attribute(line, "xMin").c_str());
    w.x_max = std::atof(attribute(line, "xMax").c_str());
    w.y_min = std::atof(attribute(line, "yMin").c_str());
    w.y_max = std::atof(attribute(line, "yMax").c_str());
    // With the tag's end at 14 and the closing tag at 17, the text is 17 - 14 - 1 = 2 characters
    // from 15.
    std::size_t open_end = line.find('>', tag);
    w.text = unescaped(line.substr(open_end + 1, line.rfind("</word>") - open_end - 1));
    out.push_back(w);
  }
  return out;
}

std::vector<std::vector<std::string>> grid_text(const std::string& pdf_path, const std::vector<pdf::Layout>& layouts) {
  // An unreadable file counts as -1 pages, which becomes none here.
  std::vector<std::vector<std::string>> pages(static_cast<std::size_t>(std::max(0, page_count(pdf_path))));
  for (const Word& w : words(pdf_path)) {
    if (w.page < 1 || static_cast<std::size_t>(w.page) > pages.size() || layouts.size() < pages.size()) continue;
    const std::string& word = w.text;
    const pdf::Layout& l = layouts[static_cast<std::size_t>(w.page) - 1];
    // The middle of the word is farthest from both neighbouring lines. With top 18 and line pitch
    // 12, a word from 42 to 54 gives (48 - 18) / 12 = 2.5, so row 2; its upper edge would give
    // 2.0, where a small error tips it into row 1.
    auto row = static_cast<std::size_t>(std::floor(((w.y_min + w.y_max) / 2 - l.top) / l.line_pitch));
    // The left edge lies on a column's boundary, so it is rounded: 5.98 is column 6, not 5.
    auto column = static_cast<std::size_t>(std::lround((w.x_min - l.left) / l.pitch));
    std::vector<std::string>& page = pages[static_cast<std::size_t>(w.page) - 1];
    if (page.size() <= row) page.resize(row + 1);
    std::string& text = page[row];
    // Columns count characters, not bytes.
    std::size_t chars = 0;
    // Continuation bytes of UTF-8 have 10 as their top bits and are not counted.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    if (chars < column) text.append(column - chars, ' ');
    else if (!text.empty()) text += " ";  // never seen: shows as a mismatch
    text += word;
  }
  for (auto& page : pages)
    while (!page.empty() && page.back().empty()) page.pop_back();
  return pages;
}

std::vector<std::vector<std::string>> layout_text(const std::string& pdf_path, const std::vector<pdf::Layout>& layouts) {
  std::vector<std::vector<std::string>> pages;
  int n = page_count(pdf_path);
  // Stops at the shorter of the PDF's pages and the layouts. An unreadable file, with n at -1,
  // gives no pages.
  for (int i = 1; i <= n && static_cast<std::size_t>(i) <= layouts.size(); ++i) {
    char p[32];
    std::snprintf(p, sizeof p, "%.4f", layouts[static_cast<std::size_t>(i) - 1].pitch);
    std::string page = std::to_string(i);
    // One run a page, because -fixed takes a single pitch for everything it prints.
    Ran r = run({"pdftotext", "-layout", "-fixed", p, "-f", page, "-l", page, pdf_path, "-"});
    // pdftotext ends the page with a form feed.
    pages.push_back(words_by_line(split_lines(r.out.substr(0, r.out.rfind('\f')))));
  }
  return pages;
}

std::vector<pdf::Layout> layouts(const std::vector<pdf::Page>& pages, const pdf::Paper& paper) {
  // The widest line must be known before the first layout is made, so pages has to be the whole
  // run and not a part of it.
  int widest = 0;
  for (const pdf::Page& p : pages) widest = std::max(widest, p.width());
  std::vector<pdf::Layout> out;
  for (const pdf::Page& p : pages) out.push_back(pdf::PdfWriter::layout_for(paper, p.length, widest));
  return out;
}

// Empty lines vanish, so a line that moved up or down does not show in a comparison of these
// results.
std::vector<std::string> words_by_line(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    std::istringstream in(l);
    std::string words;
    for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
    if (!words.empty()) out.push_back(words);
  }
  return out;
}

int page_count(const std::string& pdf_path) {
  Ran r = run({"pdfinfo", pdf_path});
  if (r.status != 0) return -1;
  // The 6 is the length of the label; atoi skips the blanks after it.
  for (const std::string& line : split_lines(r.out))
    if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
  return -1;
}

std::string info(const std::string& pdf_path, const std::string& field) {
  Ran r = run({"pdfinfo", pdf_path});
  for (const std::string& line : split_lines(r.out))
    if (line.rfind(field + ":", 0) == 0) return line.substr(line.find_first_not_of(' ', field.size() + 1));
  return "";
}

std::vector<std::pair<double, double>> page_sizes(const std::string& pdf_path) {
  int n = page_count(pdf_path);
  std::vector<std::pair<double, double>> sizes;
  if (n <= 0) return sizes;
  // Given a range, pdfinfo prints a size line for each page, which is why the count is asked for
  // first.
  Ran r = run({"pdfinfo", "-f", "1", "-l", std::to_string(n), pdf_path});
  for (const std::string& line : split_lines(r.out)) {
    std::size_t at = line.find(" size: ");
    if (line.rfind("Page", 0) != 0 || at == std::string::npos) continue;
    double w = 0, h = 0;
    // The 7 steps over the label found above, to the width; the unit after the height is left
    // unread.
    if (std::sscanf(line.c_str() + at + 7, "%lf x %lf", &w, &h) == 2) sizes.emplace_back(w, h);
  }
  return sizes;
}

bool render_to_file(const std::string& stream, const std::string& path, const pdf::Paper& paper, std::string& error,
                    int* pages, pdf::DocumentSet* set) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  pdf::PdfOptions options;
  options.paper = paper;
  options.set = set;
  // A fixed date, so that rendering the same stream twice can give the same bytes.
  options.create_date = "1995-06-20T10:00:00";
  std::size_t at = 0;
  // Hands out the next part of the stream and returns 0 once it is used up.
  pdf::Input read = [&](char* buffer, std::size_t size) {
    std::size_t n = std::min(size, stream.size() - at);
    std::memcpy(buffer, stream.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  pdf::PdfWriter::Output write = [&](const unsigned char* data, std::size_t size) {
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
  };
  int n = 0;
  bool ok = pdf::render_pdf(read, write, options, n, error);
  // Closing flushes what is still buffered, so a write may fail only here; the stream is therefore
  // tested after it.
  out.close();
  if (pages) *pages = n;
  return ok && static_cast<bool>(out);
}

}  // namespace pdf_testing
