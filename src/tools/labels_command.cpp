// tallowby labels --sheet 30|21: the last labels run on sheets of labels.
#include <string>

#include "datatools/output.h"
#include "delivery/label_sheet.h"
#include "dos/path_names.h"
#include "stores/office.h"
#include "tools/command.h"
#include "tools/receivables_support.h"

namespace tools {

// Lays the labels of one captured run onto sheets and writes them as a PDF, to a file or to
// standard output. labels_usage_fault comes first, since labels_command turns the sheet value into
// a layout without checking it again. The command then settles the capture, the layout and the
// output in that order, refuses an output that is not allowed, and hands the rest to
// write_label_sheets. That call gives back the counts for the closing summary.
const char* const kLabelsPage =
    "NAME\n"
    "    tallowby labels - a labels run laid onto sheets of labels\n"
    "\n"
    "SYNOPSIS\n"
    "    tallowby labels --sheet 30|21 [-o FILE] [CAPTURE] [--wait SECONDS]\n"
    "\n"
    "DESCRIPTION\n"
    "    Puts the labels of the last labels run printed into a capture folder\n"
    "    (LPT1, LPT2 or LPT3 in the program folder), or of the capture file\n"
    "    CAPTURE, onto sheets of labels for a laser or ink-jet printer, as a\n"
    "    PDF: in the run's order, across the rows. --sheet 30 is letter\n"
    "    paper with 3 x 10 labels of 2 5/8 x 1 inch (as Avery 5160), --sheet\n"
    "    21 is A4 with 3 x 7 labels of 63.5 x 38.1 mm (as Avery L7160). Each\n"
    "    label's text is made as small as its longest line needs to fit.\n"
    "    Print the PDF at its actual size (no fitting to the page).\n"
    "\n"
    "    A labels run is told by its first bytes, which set the printer to\n"
    "    6-line pages. Without -o the PDF is written beside the run's capture\n"
    "    file as NAME-sheet30.pdf (or -sheet21).\n"
    "\n"
    "OPTIONS\n"
    "    --sheet 30|21\n"
    "           the sheets: 30 on letter, 21 on A4\n"
    "    -o FILE, --output FILE\n"
    "           the PDF to write; never one of the office's own files;\n"
    "           - for standard output (a pipe or a file, never a terminal)\n"
    "\n"
    "EXIT STATUS\n"
    "    0  the sheets written\n"
    "    1  no labels run, or the PDF could not be written\n"
    "    2  the command line was wrong\n";

// Holding the value to exactly "30" or "21" is what labels_command builds on when it converts it
// to a number and looks up the layout.
std::string labels_usage_fault(const datatools::Arguments& a) {
  if (!a.has("sheet")) return "say which sheets: --sheet 30 (letter) or --sheet 21 (A4)";
  const std::string v = a.value("sheet");
  if (v != "30" && v != "21") return "--sheet takes 30 (letter, 3 x 10) or 21 (A4, 3 x 7): not " + v;
  if (a.words.size() > 1) return "name one capture file at most";
  return "";
}

int labels_command(const datatools::Arguments& a, datatools::ToolContext& c) {
  const billing::Office& office = *c.office;
  // -o - is standard output, which takes a PDF only when it is no terminal.
  const bool to_output = a.has("output") && a.value("output") == "-";
  // Asked before any capture is looked for, so a refused output costs no search.
  if (std::string fault = pdf_output_fault(a, c, "output"); !fault.empty()) {
    c.err << "tallowby labels: " << fault << "\n";
    return datatools::kExitFailed;
  }
  // Puts the current folder before a relative name: out.pdf given in /home/office becomes
  // /home/office/out.pdf. Empty and absolute names stay as they are, and the empty one must, since
  // it means that no capture was named.
  auto from_current = [&](const std::string& path) {
    return path.empty() || path[0] == '/' ? path : c.platform.current_folder() + "/" + path;
  };
  std::string capture = a.words.empty() ? "" : from_current(a.words[0]);
  if (capture.empty()) {
    // Fills capture with the run found, which also decides where the PDF goes when there is no -o.
    if (dos::Status s = delivery::find_labels_run(c.platform, office.program_folder(), capture); !s.ok()) {
      // A status with operation kNone comes from no file operation, so its plain text is told; the
      // others use message().
      c.err << "tallowby labels: " << (s.operation() == dos::Status::Op::kNone ? s.to_string() : s.message()) << "\n";
      return datatools::kExitFailed;
    }
  }
  // The dereference needs a layout for the number, and stoi needs digits; both rest on
  // labels_usage_fault having passed the value.
  const delivery::SheetLayout& layout = *delivery::sheet_layout(std::stoi(a.value("sheet")));
  // Without -o the ending is cut at the last dot: LPT1/0001.PRN on sheet 30 gives
  // LPT1/0001-sheet30.pdf. For "-o -" this string is made too but not used, as each later use asks
  // to_output first.
  const std::string output =
      a.has("output") ? from_current(a.value("output"))
                      : capture.substr(0, capture.rfind('.')) + "-sheet" + a.value("sheet") + ".pdf";
  // The sheets never go over the office's own files, nor through a link.
  if (std::string refusal =
          to_output ? "" : datatools::output_refusal(c.platform, office.program_folder(), office.data_folder(), output);
      !refusal.empty()) {
    c.err << "tallowby labels: " << refusal << "\n";
    return datatools::kExitFailed;
  }
  // Filled by write_label_sheets and used in the summary alone.
  int labels = 0, sheets = 0;
  const std::string business = business_of(office);
  const std::string title = (business.empty() ? "" : business + ": ") + "labels";
  // One status for both places where standard output can fail: inside the sink and at the flush
  // after it.
  const dos::Status output_gone = dos::Status::failed(dos::Status::Op::kWrite, "standard output", "it took no more");
  // Reports the stream's state after each piece, so the writer learns of a closed pipe or a full
  // disk while still at work. It holds c and output_gone by reference and must not outlive this
  // call.
  const delivery::SheetSink to_standard_output = [&](const unsigned char* bytes, std::size_t size) {
    c.out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return c.out ? dos::Status() : output_gone;
  };
  dos::Status s =
      to_output ? delivery::write_label_sheets(c.platform, capture, layout, title, to_standard_output,
                                               "standard output", labels, sheets)
                : delivery::write_label_sheets(c.platform, capture, layout, title, output, labels, sheets);
  // A buffered stream may accept bytes it cannot deliver later. Flushing here brings such a
  // failure out before the summary claims success.
  if (s.ok() && to_output && !c.out.flush()) s = output_gone;
  if (!s.ok()) {
    // A status without an operation does not say which file it concerns, so the capture's name is
    // put before it.
    c.err << "tallowby labels: " << (s.operation() == dos::Status::Op::kNone ? dos::name_of(capture) + ": " + s.to_string()
                                                                            : s.message())
          << "\n";
    return datatools::kExitFailed;
  }
  // The summary goes where the sheets do not.
  (to_output ? c.err : c.out) << labels << (labels == 1 ? " label" : " labels") << " on " << sheets
                              << (sheets == 1 ? " sheet" : " sheets") << " of " << layout.code << " (" << layout.paper
                              << ") in " << (to_output ? "standard output" : office.shown(output)) << "\n";
  return datatools::kExitDone;
}

}  // namespace tools
