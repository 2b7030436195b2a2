/*
 * Ages the customers' accounts and keeps one fixed-size row for each customer reported, sorted
 * within a bounded amount of memory. Rows gather in held_; when it is full, spill sorts them and
 * adds them to a work file as a run. finish builds a heap over the runs and the rows still held,
 * and next merges them in order. The calls must go add, finish, next. A failed read during the
 * merge ends the rows and stays in failure_.
 */
#include "receivables/aging_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/text_slot.h"

namespace receivables {

namespace {

// The %11s fields in aging_column_heading must change with this width, or headings and amounts no
// longer line up.
constexpr int kAmountWidth = 11;

std::string amounts(const std::array<std::int64_t, kBuckets>& b, std::int64_t balance) {
  std::string t;
  for (std::int64_t a : b) t += dollars_column(a, kAmountWidth);
  return t + dollars_column(balance, kAmountWidth, false);
}

}  // namespace

namespace {

template <std::size_t N>
std::string_view slot_view(const char (&slot)[N]) {
  return std::string_view(slot, strnlen(slot, N));
}

// A text of N bytes or more fills the slot without a NUL, which slot_view allows for by stopping
// at N.
template <std::size_t N>
void put_slot(char (&slot)[N], std::string_view text) {
  std::memset(slot, 0, N);
  std::memcpy(slot, text.data(), std::min(text.size(), N));
}

}  // namespace

// A sorted part of the rows in the work file, read a block at a time.
class AgingRows::Run {
 public:
  Run(std::int64_t offset, std::size_t rows) : next_(offset), left_(rows) {}

  const Kept& head() const { return block_[at_]; }
  // The first block, or the next once the one read is used up; false when
  // none is left or the read failed (`failure`).
  bool move_on(dos::File& f, std::size_t block_rows, dos::Status& failure) {
    if (++at_ < block_.size()) return true;
    if (left_ == 0) return false;
    block_.resize(std::min(left_, block_rows));
    at_ = 0;
    const std::size_t bytes = block_.size() * sizeof(Kept);
    // The runs share one file, so each block seeks to its own place first. A read may bring fewer
    // bytes than asked, so the loop goes on until the block is full; an end of file before that is
    // an error.
    dos::Status s = f.seek(next_);
    for (std::size_t done = 0; s.ok() && done < bytes;) {
      dos::Result<std::size_t> got = f.read(reinterpret_cast<char*>(block_.data()) + done, bytes - done);
      if (!got.ok()) s = got.status();
      else if (*got == 0) s = dos::Status::io_error("", EIO, dos::Status::Op::kRead);
      else done += *got;
    }
    if (!s.ok()) {
      failure = s;
      return false;
    }
    next_ += static_cast<std::int64_t>(bytes);
    left_ -= block_.size();
    return true;
  }

 private:
  std::int64_t next_;
  std::size_t left_;
  std::vector<Kept> block_;
  std::size_t at_ = 0;  // in block_; starts past its (empty) end
};

AgingRows::AgingRows(bool by_overdue, dos::Platform* p, std::string work_folder, std::size_t budget)
    : by_overdue_(by_overdue),
      p_(p),
      folder_(std::move(work_folder)),
      budget_rows_(std::max<std::size_t>(1, budget / sizeof(Kept))) {}

AgingRows::AgingRows(AgingRows&&) noexcept = default;
AgingRows& AgingRows::operator=(AgingRows&&) noexcept = default;
AgingRows::~AgingRows() = default;

// By overdue, the oldest debt comes first, then the larger balance: 95 days owing 100 goes before
// 40 days owing 5000. Remaining ties, and the other order, go by sort name and customer number.
bool AgingRows::before(const Kept& a, const Kept& b) const {
  if (by_overdue_) {
    if (a.oldest_days != b.oldest_days) return a.oldest_days > b.oldest_days;
    if (a.balance != b.balance) return a.balance > b.balance;
  }
  return sorts_before(slot_view(a.sort_name), a.customer, slot_view(b.sort_name), b.customer);
}

dos::Status AgingRows::add(std::int32_t customer, std::string_view name, std::string_view sort_name,
                           const Aging& aging) {
  // Without a platform there is no work file and the rows stay in memory. With one, a full held_
  // is spilled before the new row goes in, so it never exceeds budget_rows_.
  if (p_ && held_.size() == budget_rows_) {
    if (dos::Status s = spill(); !s.ok()) return s;
  }
  if (held_.capacity() == 0) held_.reserve(p_ ? budget_rows_ : 64);
  Kept& k = held_.emplace_back();
  k.buckets = aging.buckets;
  k.balance = aging.balance;
  k.customer = customer;
  k.oldest_days = aging.oldest_days;
  put_slot(k.name, name);
  put_slot(k.sort_name, sort_name);
  ++count_;
  return dos::Status();
}

dos::Status AgingRows::spill() {
  if (!work_) {
    dos::Result<std::unique_ptr<dos::File>> made = p_->open(folder_, dos::kRead | dos::kWrite | dos::kTemporary);
    if (!made.ok()) return made.status();
    work_ = std::move(made).value();
  }
  // Customers' numbers differ, so no two rows tie: the order is the same
  // whatever the sort keeps of the order given.
  std::sort(held_.begin(), held_.end(), [this](const Kept& a, const Kept& b) { return before(a, b); });
  const std::size_t bytes = held_.size() * sizeof(Kept);
  if (dos::Status s = work_->write(held_.data(), bytes); !s.ok()) return s;
  // A run is known by its start and row count: after two runs of 100 rows, the third starts at 200
  // * sizeof(Kept). The write names no offset, so spills must end before finish starts seeking in
  // the file.
  runs_.emplace_back(work_size_, held_.size());
  work_size_ += static_cast<std::int64_t>(bytes);
  held_.clear();
  return dos::Status();
}

void AgingRows::finish() {
  std::sort(held_.begin(), held_.end(), [this](const Kept& a, const Kept& b) { return before(a, b); });
  held_at_ = 0;
  heap_.clear();
  if (runs_.empty()) return;
  // The runs' blocks share one budget between them.
  const std::size_t block_rows = std::max<std::size_t>(1, budget_rows_ / runs_.size());
  for (std::size_t r = 0; r < runs_.size(); ++r)
    if (runs_[r].move_on(*work_, block_rows, failure_)) heap_.push_back(r);
  // The index runs_.size() stands for the rows still in held_; head and advance read it the same
  // way.
  if (!held_.empty()) heap_.push_back(runs_.size());
  // A standard heap keeps its largest on top, so the comparison is turned round to bring the
  // earliest row there.
  std::make_heap(heap_.begin(), heap_.end(), [this](std::size_t a, std::size_t b) { return before(head(b), head(a)); });
}

const AgingRows::Kept& AgingRows::head(std::size_t source) const {
  return source < runs_.size() ? runs_[source].head() : held_[held_at_];
}

bool AgingRows::advance(std::size_t source) {
  if (source == runs_.size()) return ++held_at_ < held_.size();
  const std::size_t block_rows = std::max<std::size_t>(1, budget_rows_ / runs_.size());
  return runs_[source].move_on(*work_, block_rows, failure_);
}

bool AgingRows::next(AgingRow& row) {
  if (!failure_.ok()) return false;
  const Kept* k = nullptr;
  std::size_t source = 0;
  if (runs_.empty()) {
    if (held_at_ >= held_.size()) return false;
    k = &held_[held_at_];
    source = runs_.size();
  } else {
    if (heap_.empty()) return false;
    auto later = [this](std::size_t a, std::size_t b) { return before(head(b), head(a)); };
    std::pop_heap(heap_.begin(), heap_.end(), later);
    source = heap_.back();
    k = &head(source);
  }
  // The row is copied before advance, which may read a new block over what k points to.
  row.customer = k->customer;
  row.name.assign(slot_view(k->name));
  row.sort_name.assign(slot_view(k->sort_name));
  row.buckets = k->buckets;
  row.balance = k->balance;
  row.oldest_days = k->oldest_days;
  if (runs_.empty()) {
    ++held_at_;
    return true;
  }
  if (advance(source)) {
    auto later = [this](std::size_t a, std::size_t b) { return before(head(b), head(a)); };
    // source is still last in heap_ after the pop, now with its next row at its head, so push_heap
    // only has to put it in place.
    std::push_heap(heap_.begin(), heap_.end(), later);
  } else {
    heap_.pop_back();
    if (!failure_.ok()) return false;
  }
  return true;
}

dos::Status aging_report(const Books& books, int due_day, const AgingRequest& request, AgingReport& out,
                         std::vector<std::string>& notes, const ProgressFn& progress) {
  out = AgingReport{};
  out.as_of = request.as_of;
  dos::Platform& p = books.office.platform();
  out.rows = AgingRows(request.by_overdue, &p, dos::temporary_folder(p));
  Aging aging;
  dos::Status kept;
  dos::Status s = each_account(
      books, books.history_year - 1, books.history_year,
      [&](std::int32_t n, const billing::CustomerRecord& r, const Account& account) {
        age(account, request.as_of, due_day, request.every_line, aging);
        // A balance of 0 means every bucket is 0 too, so leaving the customer out does not change
        // the totals.
        if (aging.balance == 0 && !request.all) return true;
        for (int b = 0; b < kBuckets; ++b) out.totals[b] += aging.buckets[b];
        out.total_balance += aging.balance;
        // A failed add returns false to the walk, and kept carries its error out to be returned
        // below.
        kept = out.rows.add(n, slot_view(r.name), slot_view(r.sort_name), aging);
        return kept.ok();
      },
      notes, progress);
  if (!s.ok()) return s;
  if (!kept.ok()) return kept;
  out.rows.finish();
  return dos::Status();
}

bool work_file_error(const dos::Status& s) {
  return s.operation() == dos::Status::Op::kCreate || s.operation() == dos::Status::Op::kWrite;
}

std::vector<std::string> aging_column_heading() {
  char b[160];
  std::snprintf(b, sizeof b, "%6s %-20s%11s%11s%11s%11s%11s%11s", "Number", "Name", "Current", "1-30", "31-60",
                "61-90", "Over 90", "Balance");
  return {b};
}

std::string aging_line(const AgingRow& row) {
  char b[16];
  std::snprintf(b, sizeof b, "%6ld ", static_cast<long>(row.customer));
  return b + fitted(row.name, 20) + amounts(row.buckets, row.balance);
}

std::string aging_total_line(const AgingReport& report) {
  return "       " + fitted("Total", 20) + amounts(report.totals, report.total_balance);
}

std::string aging_title(const AgingReport& report) { return "Aging of receivables as of " + ledger_date(report.as_of); }

// The report is captured by reference and next only goes forward, so it must outlive the pages and
// its rows come in one pass. When next gives no row, failure() tells whether reading went wrong.
TablePages aging_pages(const billing::HeadingLines& heading, AgingReport& report) {
  return TablePages(heading, aging_title(report), aging_column_heading(), report.rows.size(),
                    [&report, row = AgingRow{}](std::size_t, std::string& line) mutable {
                      if (!report.rows.next(row)) return report.rows.failure();
                      line = aging_line(row);
                      return dos::Status();
                    },
                    aging_total_line(report));
}

}  // namespace receivables
