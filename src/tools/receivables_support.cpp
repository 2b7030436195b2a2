/*
 * Carries the steps the report commands have in common: checking options, setting up the books,
 * showing progress, writing messages and making the PDF. The fault functions return a text, empty
 * when there is nothing to say, and leave the reporting to their caller. Messages, notes and the
 * page count go to the error stream, so standard output holds the report alone. The functions that
 * use `c.office` need the office to be open already.
 */
#include "tools/receivables_support.h"

#include "datatools/output.h"
#include "receivables/printed_pages.h"

namespace tools {

namespace {

// struct tm counts years from 1900 and months from 0: June 1995 stands there as 95 and 5, and
// becomes 1995 and 6.
receivables::Day today_of(dos::Platform& p) {
  std::tm t = p.local_time(p.now());
  return receivables::day_of(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

}  // namespace

// Today is read once, here, so a run that passes midnight keeps to one date.
OfficeBooks::OfficeBooks(datatools::ToolContext& c)
    : books{*c.office, c.office->years().history, today_of(c.platform)},
      heading(billing::heading_lines(c.office->record())),
      due_day(receivables::due_day_of(c.office->record())) {}

bool typed_date(datatools::ToolContext& c, const std::string& text, receivables::Day& out) {
  std::tm t = c.platform.local_time(c.platform.now());
  return receivables::read_date(text, t.tm_year + 1900, out);
}

// Only tests the text, and throws the day away; 2000 is a fixed year to read against, as there is
// no clock at hand here. The command reads the text again with typed_date.
std::string date_fault(const datatools::Arguments& a, const char* option) {
  if (!a.has(option)) return "";
  receivables::Day d;
  if (receivables::read_date(a.value(option), 2000, d)) return "";
  return std::string("--") + option + " takes a date, as 03/31/95: not " + a.value(option);
}

std::string output_fault(const datatools::Arguments& a) {
  if (a.has("csv") && a.has("pdf")) return "give --csv or --pdf FILE, not both.";
  return "";
}

receivables::ProgressFn progress_of(datatools::Progress& progress, const std::string& what) {
  // Starts the line at the first call, since the total is known only then; a walk that never calls
  // shows nothing. `progress` is held by reference and must outlive the function, while `what` is
  // copied.
  return [&progress, what, started = false](std::int64_t done, std::int64_t total) mutable {
    if (!started) {
      progress.start(what, total);
      started = true;
    }
    progress.update(done);
  };
}

int failed(datatools::ToolContext& c, const std::string& name, const std::string& why) {
  c.err << "tallowby " << name << ": " << why << "\n";
  return datatools::kExitFailed;
}

void tell_notes(datatools::ToolContext& c, const std::string& name, const std::vector<std::string>& notes) {
  for (const std::string& n : notes) c.err << "tallowby " << name << ": " << n << "\n";
}

std::string pdf_output_fault(const datatools::Arguments& a, const datatools::ToolContext& c, const char* option) {
  if (a.has(option) && a.value(option) == "-" && c.out_is_terminal)
    return "a PDF is no text for the terminal; name a file, or send it on with | or >.";
  return "";
}

std::string output_refusal(datatools::ToolContext& c, const std::string& path) {
  return datatools::output_refusal(c.platform, c.office->program_folder(), c.office->data_folder(), path);
}

// `next` returns true with a piece to print. False ends the pages: with `problem` empty they are
// complete, with `problem` set the PDF has failed.
int write_pdf(datatools::ToolContext& c, const std::string& name, const std::string& path, const std::string& title,
              const std::function<bool(std::string& piece, std::string& problem)>& next,
              datatools::Progress* progress) {
  // - is standard output, which takes a PDF only when it is no terminal.
  const bool to_output = path == "-";
  // The pages never go over the office's own files, nor through a link.
  if (!to_output)
    if (std::string refusal = output_refusal(c, path); !refusal.empty()) return failed(c, name, refusal);
  int pages = 0;
  std::string problem;
  bool refused = false;  // standard output took no more
  const bool written =
      to_output ? receivables::write_pages_pdf(
                      c.platform, next,
                      [&](const unsigned char* bytes, std::size_t size) {
                        c.out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
                        // Notes the refusal and returns its opposite in one step: true while the
                        // stream is good.
                        return !(refused = !c.out);
                      },
                      title, pages, problem) &&
                      !(refused = !c.out.flush())
                : receivables::write_pages_pdf(c.platform, next, path, title, pages, problem);
  // Cleared before any of the messages below, which would otherwise land on the progress line.
  if (progress) progress->finish();
  // Comes before the general failure: a refusal makes `written` false too, and `problem` need not
  // say why.
  if (refused) return failed(c, name, "the PDF could not be written to standard output.");
  if (!written)
    return failed(c, name, problem + (to_output ? " What went to standard output is no whole PDF." : " No PDF was written."));
  c.err << "tallowby " << name << ": " << (to_output ? "standard output" : path) << ": " << pages
        << (pages == 1 ? " page" : " pages") << "\n";
  return datatools::kExitDone;
}

int write_pdf(datatools::ToolContext& c, const std::string& name, const std::string& path, const std::string& title,
              receivables::TablePages pages, int done) {
  // TablePages returns false both at its end and on a failure, so failure() is asked to tell the
  // two apart.
  int status = write_pdf(c, name, path, title, [&](std::string& piece, std::string& problem) {
    if (pages.next(piece)) return true;
    if (!pages.failure().ok())
      problem = dos::with_cause("The report's rows could not be read back from their work file.", pages.failure());
    return false;
  });
  // `done` replaces only a success. A report with notes passes kExitFailed, and so ends with it
  // even though its PDF is whole.
  return status == datatools::kExitDone ? done : status;
}

}  // namespace tools
