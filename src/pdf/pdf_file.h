// PDF files of printer streams on the platform: written beside their final
// name through the one write-beside (dos/rewrite.h: made new, never
// through a link, synced, renamed into place, the folder synced), so that
// the final name never holds part of a PDF.
#pragma once

#include <ctime>
#include <string>

#include "dos/platform.h"
#include "dos/status.h"
#include "pdf/pdf_writer.h"

namespace pdf {

// Renders `read` into the file `output`; `pages` counts the pages made
// either way. A failure is the Status of the file that could not be made,
// written or put in place (its path `output`), of a stream that could not
// be read (Op::kRead, no path), or of a PDF that could not be made (the
// renderer's words, Op::kNone). Nothing is left beside `output`, and
// `output` is as it was.
dos::Status write_pdf_file(dos::Platform& os, const Input& read, const std::string& output, const PdfOptions& options,
                           int& pages);

// A failure of the calls here in words: "NAME could not be written (No
// space left on device)", "NAME could not be read (...)".
std::string pdf_failure(const dos::Status& s);

// "NAME.PRN" gives "NAME.pdf"; a name without an extension gets ".pdf".
std::string pdf_name_for(const std::string& path);

// "YYYY-MM-DDThh:mm:ss" of a local time.
std::string pdf_date(const std::tm& t);

// The PDF of a capture file, beside it (pdf_name_for), on the system's
// paper, dated `when`. A capture that cannot be read fails with its own
// Status.
dos::Status write_capture_pdf(dos::Platform& os, const std::string& capture, std::time_t when);

}  // namespace pdf
