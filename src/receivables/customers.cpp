#include "receivables/customers.h"

#include "dos/collate.h"
#include "stores/customer_store.h"

namespace receivables {

dos::Status each_customer(const Books& books, const std::function<bool(std::int32_t, const billing::CustomerRecord&)>& each,
                          std::vector<std::string>& notes, const ProgressFn& progress) {
  billing::CustomerFile file = books.office.customer_file();
  dos::Status s = file.open_for_reading();
  if (s.is_not_found()) return dos::Status();
  if (!s.ok()) return s;
  billing::CustomerRecord r;
  const std::int32_t highest = file.highest();
  for (std::int32_t n = 0; n <= highest; ++n) {
    if (progress) progress(n + 1, std::int64_t{highest} + 1);
    s = file.read(n, r);
    if (s.is_corruption()) {
      notes.push_back("customer " + std::to_string(n) + " was left out: its record lacks its mark.");
      continue;
    }
    if (!s.ok()) return s;
    if (!each(n, r)) break;
  }
  return dos::Status();
}

dos::Status each_account(const Books& books, int first_year, int every_from,
                         const std::function<bool(std::int32_t, const billing::CustomerRecord&, const Account&)>& each,
                         std::vector<std::string>& notes, const ProgressFn& progress) {
  Account account;
  dos::Status failed;
  dos::Status s = each_customer(
      books,
      [&](std::int32_t n, const billing::CustomerRecord& r) {
        failed = read_account(books, n, first_year, account, every_from);
        return failed.ok() && each(n, r, account);
      },
      notes, progress);
  return failed.ok() ? s : failed;
}

bool sorts_before(const std::string& sort_a, std::int32_t a, const std::string& sort_b, std::int32_t b) {
  if (dos::collates_before(sort_a, sort_b)) return true;
  if (dos::collates_before(sort_b, sort_a)) return false;
  return a < b;
}

}  // namespace receivables
