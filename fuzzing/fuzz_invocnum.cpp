// INVOCNUM.DAT as the bill run reads it: invoice_counter_usable and two
// runs of one bill each (InvoiceNumbers).
//
// The rules a broken counter gets: its leading number is the last invoice;
// the next is one more, 10001 when that is not from 0 to 99998; the number
// is stored before it is given, so the next call gives the one after.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reports/bill_run.h"
#include "support/fuzz_office.h"

using namespace fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzOffice o;
  billing::App& app = o.app;
  write_file(o.data("INVOCNUM.DAT"), data, size);

  FUZZ_CHECK(billing::invoice_counter_usable(app).ok());

  std::string head(reinterpret_cast<const char*>(data), size < 12 ? size : 12);
  long stored = std::strtol(head.c_str(), nullptr, 10);
  std::int32_t expected = stored >= 0 && stored < 99999 ? static_cast<std::int32_t>(stored + 1) : 10001;

  dos::Result<std::int32_t> taken = billing::InvoiceNumbers().take(app, 1);
  FUZZ_CHECK(taken.ok());
  std::int32_t first = *taken;
  FUZZ_CHECK(first == expected);
  FUZZ_CHECK(first >= 1 && first <= 99999);
  taken = billing::InvoiceNumbers().take(app, 1);
  FUZZ_CHECK(taken.ok());
  std::int32_t second = *taken;
  FUZZ_CHECK(second == (first == 99999 ? 10001 : first + 1));

  std::string file = read_file(o.data("INVOCNUM.DAT"));
  FUZZ_CHECK(file.size() >= 12);
  FUZZ_CHECK(std::strtol(file.c_str(), nullptr, 10) == second);
  return 0;
}
