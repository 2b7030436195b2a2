// The walk over an office's customers that every receivables run makes:
// by number, through the stores, reading nothing but the customer file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/status.h"
#include "receivables/account.h"
#include "stores/records.h"

namespace receivables {

// How far a long run has come, for a progress line: done of total.
using ProgressFn = std::function<void(std::int64_t done, std::int64_t total)>;

// Each customer record by number, up to the last whole one. A record that
// lacks its mark is passed over and named in `notes`; `each` returns false
// to stop. An error when the customer file cannot be read (none is no customers).
dos::Status each_customer(const Books& books, const std::function<bool(std::int32_t, const billing::CustomerRecord&)>& each,
                          std::vector<std::string>& notes, const ProgressFn& progress = {});

// The same with each customer's account read (read_account from
// `first_year`, every year from `every_from`); an error when a ledger could not be read stops the walk.
// `each` gets an account it may keep nothing of. The accounts of a run of
// customers are read by threads beside this one (Books::reading_threads)
// and handed to `each` here in number order, the notes in their place, so
// that a walk comes out as one reader's.
dos::Status each_account(const Books& books, int first_year, int every_from,
                         const std::function<bool(std::int32_t, const billing::CustomerRecord&, const Account&)>& each,
                         std::vector<std::string>& notes, const ProgressFn& progress = {});

// The note of a walk for a customer left out: its record lacks its mark.
std::string left_out_note(std::int32_t customer);

// Customers whose accounts one job of the reading threads reads.
constexpr std::size_t kCustomersPerJob = 32;

// The customers' sort order: the sort name through the collating table,
// then the number.
bool sorts_before(std::string_view sort_a, std::int32_t a, std::string_view sort_b, std::int32_t b);

}  // namespace receivables
