// The walk of the reports that read every customer's ledgers: the customer
// file is read on the calling thread, the ledgers of a run of customers by
// threads beside it (through the platform, whose calls may come from
// several threads), and each customer comes back to the calling thread in
// number order, so that what it prints is what one reader would print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "dos/ordered_work.h"
#include "dos/status.h"
#include "stores/customer_store.h"
#include "stores/records.h"

namespace billing {

// Customers a job: enough that handing a job on costs nothing beside its
// reads, few enough that every thread has work and little waits in memory.
constexpr std::size_t kCustomersPerJob = 32;

struct WalkEnd {
  // The read of the customer that ended the walk: ok when it went past
  // `last` or `each` stopped it.
  dos::Status read;
  std::int32_t at = 0;  // that customer's number
};

// Customers `first` to `last` (or up to the first that cannot be read):
// `read(n)` on a reading thread (the platform and what does not change
// only), then `each(n, record, what was read)` on this one, in order;
// `each` returns false to stop. `threads` 0 takes as many as the machine
// spares (up to 8); with 1, `read` is called on this thread too.
template <typename T>
WalkEnd walk_customers(CustomerFile& customers, std::int32_t first, std::int32_t last, unsigned threads,
                       const std::function<T(std::int32_t)>& read,
                       const std::function<bool(std::int32_t, const CustomerRecord&, T&)>& each) {
  struct Run {
    std::int32_t first = 0;
    std::vector<CustomerRecord> records;
    std::vector<T> read;
  };
  dos::InOrder<Run, Run> work(
      threads == 0 ? dos::spare_threads(8) : threads,
      [&read](Run& run) {
        run.read.reserve(run.records.size());
        for (std::size_t i = 0; i < run.records.size(); ++i)
          run.read.push_back(read(run.first + static_cast<std::int32_t>(i)));
        return std::move(run);
      },
      [&each](Run& run) {
        for (std::size_t i = 0; i < run.records.size(); ++i)
          if (!each(run.first + static_cast<std::int32_t>(i), run.records[i], run.read[i])) return false;
        return true;
      });
  WalkEnd end;
  Run run;
  run.first = first;
  bool going = true;
  std::int64_t n = first;  // past the last number there is
  for (; going && n <= last; ++n) {
    CustomerRecord r;
    if (dos::Status s = customers.read(static_cast<std::int32_t>(n), r); !s.ok()) {
      end.read = std::move(s);
      break;
    }
    run.records.push_back(r);
    if (run.records.size() == kCustomersPerJob || n == last) {
      going = work.give(std::move(run));
      run = Run{};
      run.first = static_cast<std::int32_t>(n + 1);
    }
  }
  end.at = static_cast<std::int32_t>(n);
  if (going && !run.records.empty()) going = work.give(std::move(run));
  if (going) going = work.finish();
  if (!going) end.read = {};
  return end;
}

}  // namespace billing
