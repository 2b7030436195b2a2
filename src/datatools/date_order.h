// The journal's transactions, given in the order the ledgers are read (a
// customer at a time), handed back in date order: ledger and hledger's
// strict checks want the dates in order. The sort is stable, so a
// customer's entries of one day keep their order.
//
// Memory stays within a budget whatever the size of the books: the
// transactions are kept and sorted in memory up to the budget, and each
// sorted run past it goes to one work file without a name (a file system
// of the platform's temporary folder, as sort(1) does with TMPDIR); the
// runs are merged when the last transaction is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/platform.h"

namespace datatools {

class DateOrder {
 public:
  static constexpr std::size_t kBudget = 32u << 20;

  // `work_folder`: where the work file is made when the budget is passed;
  // without a platform everything is kept in memory.
  DateOrder(dos::Platform* p, std::string work_folder, std::size_t budget = kBudget);
  ~DateOrder();
  DateOrder(const DateOrder&) = delete;
  DateOrder& operator=(const DateOrder&) = delete;

  // Whole transactions, each beginning with its date (YYYY-MM-DD) and
  // ending with a blank line. False when the work file failed (problem()).
  bool add(std::string_view transactions);
  // Everything added, in date order, in pieces of whole transactions;
  // false when `put` or the work file failed.
  bool write(const std::function<bool(const std::string&)>& put);
  const std::string& problem() const { return problem_; }

 private:
  struct Item {
    std::uint32_t date;  // YYYYMMDD
    std::uint32_t length;
    std::uint64_t offset;  // in held_
  };
  struct Run {
    std::int64_t offset, length;  // in the work file
  };
  class RunReader;

  void sort_held();
  bool spill();
  bool fail(const std::string& why, const dos::Status& cause);

  dos::Platform* p_;
  std::string folder_;
  std::size_t budget_;
  std::string held_;
  std::vector<Item> items_;
  std::unique_ptr<dos::File> work_;
  std::int64_t work_size_ = 0;
  std::vector<Run> runs_;
  std::string problem_;
};

// Text handed back in the order it was given, held in memory up to a
// budget and past it in a work file without a name, as DateOrder's runs
// are: the journal's account declarations, one for each customer.
class Spool {
 public:
  static constexpr std::size_t kBudget = 1u << 20;

  Spool(dos::Platform* p, std::string work_folder, std::size_t budget = kBudget);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // False when the work file failed (problem()).
  bool add(std::string_view text);
  // Everything added, in order, in pieces; false when `put` or the work file failed.
  bool write(const std::function<bool(const std::string&)>& put);
  const std::string& problem() const { return problem_; }

 private:
  bool spill();

  dos::Platform* p_;
  std::string folder_;
  std::size_t budget_;
  std::string held_;
  std::unique_ptr<dos::File> work_;
  std::string problem_;
};

// The platform's folder for work files: TMPDIR, else /tmp.
std::string temporary_folder(dos::Platform& p);

}  // namespace datatools
