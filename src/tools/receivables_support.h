// What the receivables commands of the tool share: the office's books as
// the receivables read them, and the three ways a report comes out (text
// lines to standard output, CSV, a PDF through the renderer).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datatools/progress.h"
#include "datatools/tool.h"
#include "receivables/account.h"
#include "receivables/customers.h"
#include "receivables/printed_pages.h"
#include "stores/printed.h"

namespace tools {

// The office the runner opened, as the receivables read it.
struct OfficeBooks {
  explicit OfficeBooks(datatools::ToolContext& c);
  receivables::Books books;
  billing::HeadingLines heading;
  int due_day = 0;
};

// A date typed on the command line (MM/DD/YY); false when it is none.
bool typed_date(datatools::ToolContext& c, const std::string& text, receivables::Day& out);
// What the usage check says of a typed date option; empty when it is fine.
std::string date_fault(const datatools::Arguments& a, const char* option);
// --csv and --pdf are one or the other.
std::string output_fault(const datatools::Arguments& a);

// A progress line on standard error while a walk goes over the customers.
receivables::ProgressFn progress_of(datatools::Progress& progress, const std::string& what);

// "tallowby NAME: WHY" on standard error; kExitFailed.
int failed(datatools::ToolContext& c, const std::string& name, const std::string& why);
// The notes of a walk (customers left out) on standard error.
void tell_notes(datatools::ToolContext& c, const std::string& name, const std::vector<std::string>& notes);

// Why the --pdf asked for cannot be made, told before any work: standard
// output (-) that is a terminal. Empty when it can.
std::string pdf_output_fault(const datatools::Arguments& a, const datatools::ToolContext& c, const char* option = "pdf");

// Why a PDF may not be written at `path` (one of the office's own files,
// or a link); empty when it may.
std::string output_refusal(datatools::ToolContext& c, const std::string& path);

// Writes printed pages, made a piece at a time by `next`, into the PDF
// `path` (- for standard output); a progress line shown meanwhile is cleared before it says how
// many pages it wrote.
int write_pdf(datatools::ToolContext& c, const std::string& name, const std::string& path, const std::string& title,
              const std::function<bool(std::string& piece, std::string& problem)>& next,
              datatools::Progress* progress = nullptr);

// The same for a table's pages; `done` is the status to give when the PDF was written.
int write_pdf(datatools::ToolContext& c, const std::string& name, const std::string& path, const std::string& title,
              receivables::TablePages pages, int done);

}  // namespace tools
