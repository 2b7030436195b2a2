// The bills of a bill run one by one: the run found (its capture file and
// the list of its bills beside it, stores/bill_index.h), each bill's bytes
// read from the capture and rendered by the PDF renderer into a document
// of its own, with the same pages the run's PDF has for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/status.h"
#include "pdf/pdf_writer.h"
#include "stores/bill_index.h"

namespace delivery {

struct BillRunFiles {
  std::string capture;  // NAME.PRN
  std::string list;     // NAME.bills
  billing::BillIndex bills;
};

// The capture folders a print run may have written, in the program folder:
// LPT1, LPT2 and LPT3 (in any letter case), those that are folders.
std::vector<std::string> capture_folders(dos::Platform& p, const std::string& program_folder);

// The bill run of `capture` (a path, its list beside it), or with an empty
// `capture` the newest one in the capture folders. Not found, in words
// for the user, when there is none.
dos::Status find_bill_run(dos::Platform& p, const std::string& program_folder, const std::string& capture,
                          BillRunFiles& out);

// "<invoice>-<customer>-<sort name>.pdf", the sort name in UTF-8 with its
// blanks as "_" and nothing that could make the name a path, an option or
// a hidden file: no "/", no control byte, no leading "-" or ".".
std::string bill_file_name(const billing::BillListing& bill);
// Any text as a piece of a file name by the same rule.
std::string safe_name_part(const std::string& cp437_text);

// The PDF of printer bytes, as the renderer makes a run's: `title` for the
// document's information (UTF-8); one of the many documents of `set` when
// there is one; on `paper`, else on the system's (pdf::system_paper, which
// reads the system's settings each time: a run takes it once).
dos::Status render_pdf_of(const std::string& printed, const std::string& title, std::string& pdf,
                          pdf::DocumentSet* set = nullptr, const pdf::Paper* paper = nullptr);

// Reads the bills of a run from its capture in order, a bill at a time.
class BillReader {
 public:
  BillReader(dos::Platform& p, const BillRunFiles& run) : platform_(p), run_(run) {}
  // The bytes of bill i (in the list's order); an error when the capture
  // cannot be read or is shorter than the list says.
  dos::Status read(std::size_t i, std::string& bytes);

 private:
  dos::Platform& platform_;
  const BillRunFiles& run_;
  std::unique_ptr<dos::File> file_;
  std::int64_t at_ = -1;
};

// Every code the bills of a run may show (pdf::add_codes_of), read from
// its capture a bill at a time.
dos::Status codes_of_run(dos::Platform& p, const BillRunFiles& run, pdf::CodeSet& codes);

// Every bill of the run as a PDF of its own in `folder` (made when
// missing), each written beside its name and renamed, everything synced
// once at the end. The bills are the documents of one pdf::DocumentSet
// (the font cut down once for the run's codes), rendered by threads kept
// for the run, a few ahead of the writing, so memory is that of a few
// bills. `done` is told each bill written; `written` gets the files' names.
struct SplitResult {
  std::vector<std::string> files;
  std::int64_t bytes = 0;
};
dos::Status split_bills(dos::Platform& p, const BillRunFiles& run, const std::string& folder,
                        const std::string& business, const std::function<void(std::size_t)>& done,
                        SplitResult& result);

// UTF-8 of a code page 437 text.
std::string utf8_of(const std::string& cp437);

// The document title of a bill's PDF: "Business: bill 10023 for customer 12".
std::string bill_title(const std::string& business, const billing::BillListing& bill);

}  // namespace delivery

#include "delivery/sender.h"
#include "stores/customer_store.h"

namespace delivery {

// The bills of a run as messages: each bill's customer as the customer
// file has it now (the name, the address to send to), the bill's pages
// from the capture, its invoice, amount due and due date from the run's
// list.
class BillSource : public Source {
 public:
  BillSource(dos::Platform& p, const BillRunFiles& run, const std::string& customer_file, std::string business);
  dos::Status next(Outgoing& out, bool& done) override;
  dos::Status expected_codes(pdf::CodeSet& codes) override;
  std::int64_t total() const override { return static_cast<std::int64_t>(run_.bills.bills.size()); }

 private:
  dos::Platform& platform_;
  const BillRunFiles& run_;
  BillReader reader_;
  billing::CustomerFile customers_;
  std::string business_;
  std::size_t next_ = 0;
  bool opened_ = false;
};

}  // namespace delivery
