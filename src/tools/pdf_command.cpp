// tallowby pdf: a printer stream, as a print run leaves it in a capture
// file or as a port script receives it, turned into a PDF.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "stores/office.h"
#include "datatools/output.h"
#include "dos/status.h"
#include "pdf/pdf_file.h"
#include "tools/command.h"

namespace tools {

// The rules told here are kept by pdf_command below: exactly one FILE, the name made up without
// -o, - at either end, the refusal to replace the office's files. A change to one of them belongs
// in both places.
const char* const kPdfPage =
    "NAME\n"
    "    tallowby pdf - turn a printer stream into a PDF\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby pdf FILE [-o OUT.pdf]\n"
    "    tallowby pdf - -o -\n"
    "\n"
    "DESCRIPTION\n"
    "    Reads the bytes the billing program sends to its printer (a capture\n"
    "    file such as LPT1/19950620-100000-001.PRN, or standard input) and\n"
    "    writes the pages as a dot-matrix printer would print them: 10\n"
    "    characters and 6 lines an inch, CR, LF and form feeds as on fanfold\n"
    "    paper, SO titles in double width, the page length of ESC C (the\n"
    "    labels' 1-inch pages), code page 437 letters such as e-acute and box\n"
    "    lines as Unicode. The text is in an embedded DejaVu Sans Mono, so it\n"
    "    can be searched and copied. The text keeps a quarter inch from every\n"
    "    edge of the paper: a run with a line too long for it is printed at a\n"
    "    narrower pitch, every page alike, so that nothing is cut off, and 66\n"
    "    lines go a little closer together on paper under 11.5 inches long.\n"
    "\n"
    "    FILE is read as it is; - reads standard input. Without -o the PDF is\n"
    "    FILE with its extension replaced by .pdf, or standard output when\n"
    "    FILE is -. An output file is written beside its name and put in place\n"
    "    only when whole, so a failed run never leaves part of a PDF behind;\n"
    "    a file replaced keeps its permissions. A device or a FIFO is written\n"
    "    into, never replaced. The office's own files (those of its data\n"
    "    folder, billing.ini, MAIN.HLP, its programs) are never replaced.\n"
    "\n"
    "OPTIONS\n"
    "    -o OUT, --output OUT\n"
    "           write the PDF to OUT; - is standard output\n"
    "\n"
    "ENVIRONMENT\n"
    "    PAPERSIZE   the paper, any size libpaper knows (paperconf -a): letter\n"
    "                (the default), a4, a5, legal, ...; an unknown one is said\n"
    "                and letter used\n"
    "    PAPERCONF   a file naming the paper, when PAPERSIZE is not set\n"
    "\n"
    "FILES\n"
    "    /etc/papersize   the system's paper, when neither variable is set\n"
    "\n"
    "EXIT STATUS\n"
    "    0  the PDF was written\n"
    "    1  the stream could not be read or the PDF not written\n"
    "    2  the command line was wrong\n"
    "\n"
    "EXAMPLES\n"
    "    tallowby pdf LPT1/19950620-100000-001.PRN\n"
    "    tallowby pdf - -o - < run.prn | lp -d Office\n";

namespace {

using datatools::Arguments;
using datatools::ToolContext;

constexpr const char* kName = "pdf";

// Hands back the status as well, so that a caller can report and leave in one return statement.
int file_error(ToolContext& c, const std::string& text) {
  c.err << "tallowby pdf: " << text << "\n";
  return datatools::kExitFailed;
}

// The system's word for a failed call, when it left one.
std::string because(int e) { return e > 0 ? " (" + dos::system_text(e) + ")" : std::string(); }

// Why a file cannot be read, in words.
std::string unreadable(dos::Platform& os, const std::string& path, const dos::Status& why) {
  // The kind is looked up after the failure and picks the wording; `why` is used only for what is
  // neither missing nor a folder. So the folder check in pdf_command can pass an empty status.
  switch (os.file_kind(path)) {
    case dos::FileKind::kMissing: return path + ": there is no such file";
    case dos::FileKind::kDirectory: return path + ": this is a folder, not a file";
    default: return path + " could not be read (" + why.to_string() + ")";
  }
}

// Gathers what the PDF needs besides its pages, alike for a file and for standard output. The
// title is the input's name as typed, and the date is the moment of this call.
pdf::PdfOptions options_for(dos::Platform& os, const std::string& title) {
  pdf::PdfOptions options;
  options.paper = pdf::system_paper();
  options.title = title;
  options.create_date = pdf::pdf_date(os.local_time(os.now()));
  return options;
}

}  // namespace

// Works in a fixed order: the command line, then whether the output may be written, then opening
// the input, and only then rendering. So a wrong command line, a refused output or a missing input
// ends the run before any part of a PDF is made.
int pdf_command(const Arguments& a, ToolContext& c) {
  dos::Platform& os = c.platform;
  if (a.words.empty()) return usage_error(c, kName, "name the printer stream to read (a file, or - for standard input)");
  if (a.words.size() > 1) return usage_error(c, kName, "give one FILE; '" + a.words[1] + "' is one too many");
  const std::string& input = a.words[0];
  const bool have_output = a.has("output");
  std::string output = a.value("output");
  bool from_stdin = input == "-";
  // Without -o the name follows the input: - gives -, and a file such as run.prn gives run.pdf.
  // The tests below then treat a made-up name like a typed one.
  if (!have_output) output = from_stdin ? "-" : pdf::pdf_name_for(input);
  bool to_stdout = output == "-";
  // Mostly meets a FILE that already ends in .pdf: run.pdf without -o would be given the name
  // run.pdf again, and the PDF would take the place of its own source.
  if (!from_stdin && !to_stdout && output == input)
    return usage_error(c, kName, "the PDF would replace " + input + "; name another with -o");
  // Applies to the made-up - too: reading standard input without -o at a terminal ends here,
  // before a byte is waited for.
  if (to_stdout && c.out_is_terminal)
    return usage_error(c, kName, "standard output is a terminal; name a file with -o, or send it on with | or >");
  if (!to_stdout) {
    // Found as the data tools find it; without a billing.ini there is no data folder to keep.
    billing::Office office(os, c.program_folder);
    const std::string data = office.open().ok() ? office.data_folder() : "";
    if (std::string refusal = datatools::output_refusal(os, c.program_folder, data, output); !refusal.empty())
      return file_error(c, refusal);
  }

  // Stays null for standard input, and the reader below chooses its source by that. It is declared
  // out here because the reader holds it by reference and must not outlive it.
  std::unique_ptr<dos::File> file;
  if (!from_stdin) {
    if (os.file_kind(input) == dos::FileKind::kDirectory) return file_error(c, unreadable(os, input, {}));
    auto opened = os.open(input, dos::kRead);
    if (!opened.ok()) return file_error(c, unreadable(os, input, opened.status()));
    file = std::move(opened).value();
  }
  int read_error = -1;  // errno of the read that failed; -1 while none has
  // Gives the renderer its bytes from either source: a count, or a negative number for a failure.
  // The cause does not fit in that number, so it is kept in read_error for the message at the end.
  pdf::Input read = [&](char* buffer, std::size_t size) -> long {
    if (file) {
      dos::Result<std::size_t> n = file->read(buffer, size);
      if (n.ok()) return static_cast<long>(*n);
      read_error = n.status().error_number();
      return -1;
    }
    for (;;) {
      long n = static_cast<long>(::read(c.in, buffer, size));
      if (n >= 0) return n;
      // A signal that arrives before any byte was read makes read fail with EINTR, which is no
      // fault of the stream; the read is tried again. Other errors are copied from errno at once,
      // before another call can change it.
      if (errno == EINTR) continue;
      read_error = errno;
      return n;
    }
  };
  pdf::PdfOptions options = options_for(os, from_stdin ? "standard input" : input);
  // Only a notice: the run goes on. It goes to the error stream, so that it cannot end up inside a
  // PDF on standard output.
  if (std::string paper = pdf::unknown_paper_notice(); !paper.empty()) c.err << "tallowby pdf: " << paper << "\n";

  int pages = 0;
  std::string error;
  bool ok;
  if (to_stdout) {
    pdf::PdfWriter::Output write = [&c](const unsigned char* data, std::size_t size) {
      c.out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
      // The stream's state after the write is the answer: false once it has failed.
      return static_cast<bool>(c.out);
    };
    // Bytes may still sit in the stream's buffer, so a full disk can show only at the flush;
    // without it the run could report success for a cut-off PDF. A failed flush leaves `error`
    // empty, hence the general text on the next line.
    ok = pdf::render_pdf(read, write, options, pages, error) && c.out.flush();
    if (!ok && error.empty()) error = "the PDF could not be written";
  } else {
    dos::Status written = pdf::write_pdf_file(os, read, output, options, pages);
    ok = written.ok();
    if (!ok) error = pdf::pdf_failure(written);
  }
  if (!ok) {
    std::string where = from_stdin ? "standard input" : input;
    // Asked first, because a failed read makes the rendering fail as well, and the PDF's message
    // would hide the cause. An error number of 0 still counts as a failed read; because() then
    // adds nothing to the text.
    if (read_error >= 0) return file_error(c, where + " could not be read" + because(read_error));
    return file_error(c, to_stdout ? error + " to standard output" : error);
  }
  return datatools::kExitDone;
}

}  // namespace tools
