// The floor of each operation: the least file work it cannot avoid, done
// by a plain loop over POSIX calls with large buffers. Each reads every
// file the operation must read once and writes what it must write
// (including the printer bytes the operation produced), nothing more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct FloorArgs {
  std::string office;          // the start folder
  std::int64_t print_bytes = 0;  // what the operation sent to the printer
  // Of those bytes, each PDF the run made beside its capture: a PDF is put
  // in place whole, so its floor writes it and syncs it.
  std::vector<std::int64_t> pdf_bytes;
};

// Each returns false with a reason when the office is not as expected.
using FloorFn = bool (*)(const FloorArgs&, std::string& error);

bool floor_bills(const FloorArgs& a, std::string& error);
bool floor_month_end(const FloorArgs& a, std::string& error);
bool floor_year_end(const FloorArgs& a, std::string& error);
bool floor_index(const FloorArgs& a, std::string& error);
bool floor_labels(const FloorArgs& a, std::string& error);
bool floor_maintainer(const FloorArgs& a, std::string& error);
bool floor_accounting(const FloorArgs& a, std::string& error);
bool floor_customer_report(const FloorArgs& a, std::string& error);
bool floor_income(const FloorArgs& a, std::string& error);
bool floor_editor_view(const FloorArgs& a, std::string& error);
bool floor_editor_edit(const FloorArgs& a, std::string& error);
// The command-line tool: every file of the office read once (billing.ini
// and the data folder); backup and export also write a file of the size
// the tool wrote (print_bytes: the archive, the journal), and backup reads
// its archive back once.
bool floor_check(const FloorArgs& a, std::string& error);
bool floor_backup(const FloorArgs& a, std::string& error);
bool floor_export(const FloorArgs& a, std::string& error);
// export --customers: billing.ini and the customer file read, as many bytes written as the tool wrote.
bool floor_export_customers(const FloorArgs& a, std::string& error);
// The receivables: every file read once; for a PDF also its printer
// stream (made before the floor is timed: aging.prn, statements.prn in the
// office) through the renderer into a PDF.
bool floor_receivables(const FloorArgs& a, std::string& error);
bool floor_aging_pdf(const FloorArgs& a, std::string& error);
bool floor_statements_pdf(const FloorArgs& a, std::string& error);
// The bill run's capture rendered into one PDF, then as many bytes written
// as the command wrote (a PDF per bill, or the messages).
bool floor_bill_pdfs(const FloorArgs& a, std::string& error);
// The same ending with one sync of the file system, for a PDF per bill,
// whose files are on the disk when the command ends.
bool floor_bill_pdfs_synced(const FloorArgs& a, std::string& error);
// One open, one read of the last entry, one close.
std::int32_t floor_last_balance(const std::string& path);
// The PDF of a print run: the capture file read, a file of the PDF's size written and synced.
bool floor_pdf(const std::string& capture, const std::string& out, std::int64_t pdf_bytes, std::string& error);

}  // namespace bench
