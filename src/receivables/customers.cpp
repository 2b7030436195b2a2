#include "receivables/customers.h"

#include <utility>

#include "dos/collate.h"
#include "dos/ordered_work.h"
#include "stores/customer_store.h"

namespace receivables {

namespace {

// Each customer record by number, up to the last whole one; `each` gets
// none for a record that lacks its mark.
dos::Status each_record(const Books& books, const std::function<bool(std::int32_t, const billing::CustomerRecord*)>& each,
                        const ProgressFn& progress) {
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
      if (!each(n, nullptr)) break;
      continue;
    }
    if (!s.ok()) return s;
    if (!each(n, &r)) break;
  }
  return dos::Status();
}

}  // namespace

dos::Status each_customer(const Books& books, const std::function<bool(std::int32_t, const billing::CustomerRecord&)>& each,
                          std::vector<std::string>& notes, const ProgressFn& progress) {
  return each_record(
      books,
      [&](std::int32_t n, const billing::CustomerRecord* r) {
        if (r) return each(n, *r);
        notes.push_back(left_out_note(n));
        return true;
      },
      progress);
}

dos::Status each_account(const Books& books, int first_year, int every_from,
                         const std::function<bool(std::int32_t, const billing::CustomerRecord&, const Account&)>& each,
                         std::vector<std::string>& notes, const ProgressFn& progress) {
  struct Customer {
    std::int32_t number = 0;
    bool marked = false;  // the record has its mark (else it is left out)
    billing::CustomerRecord record;
    Account account;
  };
  struct Run {
    // The first `used` are this job's; the others, and the room of every
    // account, are kept from a job before so that a walk allocates nothing
    // a customer once it is under way.
    std::vector<Customer> customers;
    std::size_t used = 0;
    dos::Status failed;    // the read of the account that stopped the job
    std::size_t read = 0;  // the customers read before it
  };
  std::vector<Run> spare;  // jobs handled, for the next ones to be made of
  dos::Status failed;
  dos::InOrder<Run, Run> work(
      books.reading_threads == 0 ? dos::spare_threads(8) : books.reading_threads,
      [&](Run& run) {
        for (std::size_t i = 0; i < run.used; ++i) {
          Customer& c = run.customers[i];
          if (c.marked) run.failed = read_account(books, c.number, first_year, c.account, every_from);
          if (!run.failed.ok()) break;
          ++run.read;
        }
        return std::move(run);
      },
      [&](Run& run) {
        for (std::size_t i = 0; i < run.read; ++i) {
          Customer& c = run.customers[i];
          if (!c.marked) notes.push_back(left_out_note(c.number));
          else if (!each(c.number, c.record, c.account)) return false;
        }
        failed = std::move(run.failed);
        run.used = run.read = 0;
        run.failed = dos::Status();
        spare.push_back(std::move(run));
        return failed.ok();
      });
  auto next_run = [&spare]() {
    if (spare.empty()) return Run{};
    Run run = std::move(spare.back());
    spare.pop_back();
    return run;
  };
  Run run;
  bool going = true;
  dos::Status s = each_record(
      books,
      [&](std::int32_t n, const billing::CustomerRecord* r) {
        if (run.customers.size() <= run.used) run.customers.emplace_back();
        Customer& c = run.customers[run.used++];
        c.number = n;
        c.marked = r != nullptr;
        if (r) c.record = *r;
        if (run.used < kCustomersPerJob) return true;
        going = work.give(std::move(run));
        run = next_run();
        return going;
      },
      progress);
  if (going && run.used > 0) going = work.give(std::move(run));
  if (going) work.finish();
  return failed.ok() ? s : failed;
}

std::string left_out_note(std::int32_t customer) {
  return "customer " + std::to_string(customer) + " was left out: its record lacks its mark.";
}

bool sorts_before(std::string_view sort_a, std::int32_t a, std::string_view sort_b, std::int32_t b) {
  if (dos::collates_before(sort_a, sort_b)) return true;
  if (dos::collates_before(sort_b, sort_a)) return false;
  return a < b;
}

}  // namespace receivables
