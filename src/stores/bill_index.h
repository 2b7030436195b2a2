// The bills of one bill run, kept beside the run's capture file as
// NAME.bills (NAME.PRN's): for each bill printed whole, its invoice
// number, customer, amount due, and where its bytes lie in the capture.
// The run writes it as it prints, so that what was printed and what is
// listed come from one place; the tool splits the run into a PDF per bill
// and mails them by it, never by reading the printed text back.
//
// The file is plain text, a line each, fields apart by tabs:
//   tallowby bills 1 <TAB> today as MM/DD/YY <TAB> the due date as printed
//   invoice <TAB> customer <TAB> amount due in cents <TAB> first byte
//     <TAB> end byte <TAB> the sort name (code page 437, control bytes
//     blanked)
// A bill's bytes begin at the top of a page and end with its form feed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/platform.h"
#include "dos/rewrite.h"
#include "dos/status.h"

namespace billing {

struct BillListing {
  std::int32_t invoice = 0;
  std::int32_t customer = 0;
  std::int64_t amount_due = 0;  // cents; negative is a credit
  std::int64_t from = 0;        // the bill's first byte in the capture
  std::int64_t to = 0;          // past its last
  std::string sort_name;
};

struct BillIndex {
  std::string date;      // the run's day, MM/DD/YY
  std::string due_date;  // "April 15, 1995", as the bills print it
  std::vector<BillListing> bills;
};

// NAME.PRN gives NAME.bills.
std::string bill_index_for(const std::string& capture);
// Whether a name is a capture's bill index.
bool is_bill_index(const std::string& name);

// Written as the run prints, a line a bill (a block at a time), and put in
// place whole at the end (beside, synced, renamed), so that the name never
// holds half a list.
class BillIndexWriter {
 public:
  BillIndexWriter(dos::Platform& platform, const std::string& capture);
  dos::Status begin(const std::string& date, const std::string& due_date);
  dos::Status add(const BillListing& bill);
  // The list in place; after a failure nothing is there.
  dos::Status commit();
  const std::string& path() const { return rewrite_.path(); }

 private:
  dos::Status write_held();

  dos::Rewrite rewrite_;
  dos::Status failed_;
  bool begun_ = false;
  std::string held_;  // lines not yet written
};

// Reads a bill index whole; corruption, naming the line, for one that is not.
dos::Status read_bill_index(dos::Platform& platform, const std::string& path, BillIndex& out);

}  // namespace billing
