// PDF files of printer streams on the platform: written beside their final
// name, created new (a name already there is never written through),
// synced and renamed into place, so that the final name never holds part
// of a PDF.
#pragma once

#include <ctime>
#include <string>

#include "dos/platform.h"
#include "pdf/pdf_writer.h"

namespace pdf {

// Renders `read` into the file `output`. False with the reason when the
// stream could not be read or the file not written (the reason names
// `output` then); nothing is left beside `output`, and `output` is as it
// was.
bool write_pdf_file(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                    int& pages, std::string& error);

// "NAME.PRN" gives "NAME.pdf"; a name without an extension gets ".pdf".
std::string pdf_name_for(const std::string& path);

// "YYYY-MM-DDThh:mm:ss" of a local time.
std::string pdf_date(const std::tm& t);

// The PDF of a capture file, beside it (pdf_name_for), on the system's
// paper, dated `when`.
bool write_capture_pdf(dos::Platform& os, const std::string& capture, std::time_t when, std::string& error);

}  // namespace pdf
