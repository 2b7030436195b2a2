// A labels run laid onto sheets of labels, for an office that mails on
// paper from a laser printer: each label the run printed (a 6-line page of
// the printer, as the run's PDF shows it) is put, in the run's order and
// across the rows, onto sheets of 30 (letter, 3 x 10 labels of 2 5/8" x
// 1") or 21 (A4, 3 x 7 labels of 63.5 x 38.1 mm). The sheet's PDF is drawn
// by cairo, every label at its place on the sheet to the point, its text
// in DejaVu Sans Mono made as small as the longest line needs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"

namespace delivery {

struct SheetLayout {
  int code = 0;  // 30, 21
  const char* paper = "";
  double width = 0, height = 0;          // the sheet, in points
  int columns = 0, rows = 0;
  double label_width = 0, label_height = 0;
  double left = 0, top = 0;              // the first label's corner
  double across = 0, down = 0;           // from one label to the next
};

// The layout of --sheet CODE; nullptr for a code there is none of.
const SheetLayout* sheet_layout(int code);

// Whether a capture's bytes are a labels run's: it sets the printer to
// 6-line pages before anything else.
bool is_labels_run(const std::string& first_bytes);

// The newest labels run in the capture folders of the program folder, or
// not found (in words) when there is none.
dos::Status find_labels_run(dos::Platform& p, const std::string& program_folder, std::string& capture);

// The labels of the capture, each its lines of text (UTF-8), in order;
// `each` is given them one at a time as the capture is read.
dos::Status read_labels(dos::Platform& p, const std::string& capture,
                        const std::function<bool(const std::vector<std::string>&)>& each);

// The sheets' PDF written beside `output` and put in place; `labels` and
// `sheets` count what went on it.
dos::Status write_label_sheets(dos::Platform& p, const std::string& capture, const SheetLayout& layout,
                               const std::string& title, const std::string& output, int& labels, int& sheets);
// The same sheets handed to `sink` as they are made (standard output),
// `name` saying where they go in a failure; a sink that fails stops them
// with its Status.
using SheetSink = std::function<dos::Status(const unsigned char* bytes, std::size_t size)>;
dos::Status write_label_sheets(dos::Platform& p, const std::string& capture, const SheetLayout& layout,
                               const std::string& title, const SheetSink& sink, const std::string& name, int& labels,
                               int& sheets);

}  // namespace delivery
