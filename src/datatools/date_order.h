// The journal's transactions, given in the order the ledgers are read (a
// customer at a time), handed back in date order: ledger and hledger's
// strict checks want the dates in order. The sort is stable, so a
// customer's entries of one day keep their order.
//
// Each piece given is put in date order by a thread of its own (CPU work
// only: every platform call stays with the caller), its transactions of a
// day together. Memory stays within a budget whatever the size of the
// books: the pieces are kept in memory up to the budget, and past it they
// are merged into one sorted run in one work file without a name (a file
// system of the platform's temporary folder, as sort(1) does with
// TMPDIR); the runs are merged when the last transaction is in. The books
// hold few days (a year of them), so a merge takes a day at a time from
// each run and piece in the order given, with no comparison of
// transactions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/ordered_work.h"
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
  // Where a day's transactions begin in a sorted text (they end where the
  // next day's begin).
  struct Day {
    std::uint32_t date;  // YYYYMMDD, 0 for text that is no date
    std::uint64_t begin;
  };
  struct Given;
  // A piece given, in date order.
  struct Sorted {
    std::string text;
    std::vector<Day> days;
    std::string spent;  // the piece as given, emptied: room to use again
  };
  // A sorted run in the work file.
  struct Run {
    std::int64_t offset = 0, length = 0;
    std::vector<Day> days;  // begin: from the run's offset
  };
  class RunReader;

  static Sorted sort_piece(Given& g);
  std::string spare();
  void take_one();
  void take_all();
  bool spill();
  // The days of the runs (read through `readers`) and the pieces held,
  // merged: each day's text from each source in turn, emitted in pieces;
  // `days` gets where each day begins in what is emitted.
  template <typename Emit>
  bool merge(std::vector<RunReader>& readers, std::vector<Day>* days, Emit&& emit);
  bool fail(const std::string& why, const dos::Status& cause);

  dos::Platform* p_;
  std::string folder_;
  std::size_t budget_;
  std::unique_ptr<dos::OrderedWork<Given, Sorted>> sorter_;
  std::size_t threads_ = 1;
  std::size_t given_ = 0;  // bytes given and not yet spilled
  std::vector<Sorted> held_;
  std::vector<std::string> spare_;  // emptied texts, their room used again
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

using dos::temporary_folder;

}  // namespace datatools
