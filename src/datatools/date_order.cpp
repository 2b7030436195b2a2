#include "datatools/date_order.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "dos/status.h"

namespace datatools {

namespace {

// Written and read in pieces of this size: few system calls, little memory.
constexpr std::size_t kPiece = 1u << 20;
// What the runs' readers hold between them while they are merged, however
// many runs there are (each at least kLeastPiece): memory stays flat in
// the size of the books.
constexpr std::size_t kMergeBudget = 4u << 20;
constexpr std::size_t kLeastPiece = 64u << 10;

// The date a transaction begins with, YYYY-MM-DD, as YYYYMMDD; text that
// is no date sorts first, in the order given.
std::uint32_t date_of(std::string_view t) {
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return 0;
  std::uint32_t v = 0;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (t[i] < '0' || t[i] > '9') return 0;
    v = v * 10 + static_cast<std::uint32_t>(t[i] - '0');
  }
  return v;
}

// The length of the transaction at the front of `t`: up to and with its
// blank line, or all of it when it has none. Eight bytes at a time: a
// line ends every few dozen bytes, so a search for each would cost more.
std::size_t transaction_length(std::string_view t) {
  const char* p = t.data();
  const std::size_t size = t.size();
  constexpr std::uint64_t kNewlines = 0x0a0a0a0a0a0a0a0aull, kLow = 0x7f7f7f7f7f7f7f7full;
  std::size_t i = 0;
  for (; i + 9 <= size; i += 8) {
    std::uint64_t here, next;
    std::memcpy(&here, p + i, 8);
    std::memcpy(&next, p + i + 1, 8);
    // A zero byte where a line end is followed by another.
    const std::uint64_t x = (here ^ kNewlines) | (next ^ kNewlines);
    const std::uint64_t zero = ~(((x & kLow) + kLow) | x | kLow);
    if (zero != 0) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(zero) : std::countl_zero(zero);
      return i + static_cast<std::size_t>(bit >> 3) + 2;
    }
  }
  for (; i + 1 < size; ++i)
    if (p[i] == '\n' && p[i + 1] == '\n') return i + 2;
  return size;
}

}  // namespace

// What a sorting thread is given: the piece, and room for its sorted text.
struct DateOrder::Given {
  std::string text, room;
};

// A piece's transactions in date order, a day's in the order given; the
// piece's own text comes back emptied, its room to be used again.
DateOrder::Sorted DateOrder::sort_piece(Given& g) {
  struct Item {
    std::uint32_t date;
    std::uint32_t length;
    std::uint64_t offset;
  };
  std::vector<Item> items;
  const std::string_view text(g.text);
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view t = text.substr(at);
    const std::size_t n = transaction_length(t);
    items.push_back({date_of(t), static_cast<std::uint32_t>(n), at});
    at += n;
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.date < b.date; });
  Sorted out;
  out.text = std::move(g.room);
  out.text.clear();
  out.text.reserve(text.size());
  for (const Item& i : items) {
    if (out.days.empty() || out.days.back().date != i.date) out.days.push_back({i.date, out.text.size()});
    out.text.append(text.substr(i.offset, i.length));
  }
  out.spent = std::move(g.text);
  out.spent.clear();
  return out;
}

// One sorted run of the work file, read from its start to its end.
class DateOrder::RunReader {
 public:
  RunReader(dos::File& f, const Run& run, std::size_t piece)
      : f_(f), next_(run.offset), left_(run.length), piece_(piece) {}

  // The run's next `n` bytes, onto the end of `out`; false on a failed read (failure()).
  bool copy(std::uint64_t n, std::string& out) {
    while (n > 0) {
      if (begin_ == end_ && !refill()) return false;
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - begin_));
      out.append(buffer_.data() + begin_, k);
      begin_ += k;
      n -= k;
    }
    return true;
  }
  // At least `n` of the next `left` bytes (which end at a transaction's
  // end), and on to the end of the transaction they stop in.
  bool copy_whole(std::uint64_t n, std::uint64_t left, std::string& out) {
    if (!copy(n, out)) return false;
    for (std::uint64_t more = left - n; more > 0 && !(out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0);
         --more)
      if (!copy(1, out)) return false;
    return true;
  }
  bool failed() const { return !failure_.ok(); }
  const dos::Status& failure() const { return failure_; }

 private:
  bool refill() {
    if (buffer_.empty()) buffer_.resize(piece_);
    begin_ = end_ = 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(piece_)));
    dos::Status s = want > 0 ? f_.seek(next_) : dos::Status();
    dos::Result<std::size_t> got = s.ok() ? f_.read(buffer_.data(), want) : dos::Result<std::size_t>(s);
    if (!got.ok() || *got == 0) {
      // Shorter than was written: cut while it was read.
      failure_ = got.ok() ? dos::Status::io_error("", 0, dos::Status::Op::kRead) : got.status();
      return false;
    }
    end_ = *got;
    next_ += static_cast<std::int64_t>(*got);
    left_ -= static_cast<std::int64_t>(*got);
    return true;
  }

  dos::File& f_;
  std::int64_t next_, left_;
  std::size_t piece_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  dos::Status failure_;
};

Spool::Spool(dos::Platform* p, std::string work_folder, std::size_t budget)
    : p_(p), folder_(std::move(work_folder)), budget_(budget) {}

Spool::~Spool() = default;

bool Spool::add(std::string_view text) {
  held_.append(text);
  return held_.size() < budget_ || !p_ || spill();
}

bool Spool::spill() {
  if (!work_) {
    auto made = p_->open(folder_, dos::kRead | dos::kWrite | dos::kTemporary);
    if (!made.ok()) {
      problem_ = dos::with_cause("No work file could be made in " + folder_ + " for the journal.", made.status());
      return false;
    }
    work_ = std::move(made).value();
  }
  if (dos::Status s = work_->write(held_.data(), held_.size()); !s.ok()) {
    problem_ = dos::with_cause("The work file in " + folder_ + " for the journal could not be written.", s);
    return false;
  }
  held_.clear();
  return true;
}

bool Spool::write(const std::function<bool(const std::string&)>& put) {
  if (work_) {
    dos::Status s = work_->seek(0);
    std::string piece(kPiece, '\0');
    for (dos::Result<std::size_t> got = std::size_t{0}; s.ok();) {
      got = work_->read(piece.data(), piece.size());
      if (!got.ok()) s = got.status();
      if (!got.ok() || *got == 0) break;
      piece.resize(*got);
      if (!put(piece)) return false;
      piece.resize(kPiece);
    }
    if (!s.ok()) {
      problem_ = dos::with_cause("The work file in " + folder_ + " for the journal could not be read.", s);
      return false;
    }
  }
  return held_.empty() || put(held_);
}

DateOrder::DateOrder(dos::Platform* p, std::string work_folder, std::size_t budget)
    : p_(p), folder_(std::move(work_folder)), budget_(budget) {}

DateOrder::~DateOrder() = default;

bool DateOrder::fail(const std::string& why, const dos::Status& cause) {
  problem_ = dos::with_cause(why + ".", cause);
  return false;
}

std::string DateOrder::spare() {
  if (spare_.empty()) return {};
  std::string s = std::move(spare_.back());
  spare_.pop_back();
  return s;
}

void DateOrder::take_one() {
  Sorted s = sorter_->take();
  spare_.push_back(std::move(s.spent));
  held_.push_back(std::move(s));
}

void DateOrder::take_all() {
  while (sorter_ && sorter_->pending() > 0) take_one();
}

bool DateOrder::add(std::string_view transactions) {
  if (!problem_.empty()) return false;
  if (transactions.empty()) return true;
  if (!sorter_) {
    threads_ = dos::spare_threads(4);
    sorter_ = std::make_unique<dos::OrderedWork<Given, Sorted>>(static_cast<unsigned>(threads_), sort_piece);
  }
  Given g{spare(), spare()};
  g.text.assign(transactions);
  sorter_->give(std::move(g));
  given_ += transactions.size();
  // A few pieces ahead of the sorting, no more.
  while (sorter_->pending() > 2 * threads_) take_one();
  if (!p_ || given_ < budget_) return true;
  take_all();
  return spill();
}

template <typename Emit>
bool DateOrder::merge(std::vector<RunReader>& readers, std::vector<Day>* days, Emit&& emit) {
  std::vector<std::uint32_t> dates;
  for (const Run& r : runs_)
    for (const Day& d : r.days) dates.push_back(d.date);
  for (const Sorted& s : held_)
    for (const Day& d : s.days) dates.push_back(d.date);
  std::sort(dates.begin(), dates.end());
  dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
  // Each source's next day: the runs in the order written, then the
  // pieces held in the order given, so that the order given stands.
  std::vector<std::size_t> next(readers.size() + held_.size(), 0);
  std::string piece;
  std::uint64_t emitted = 0;
  // A day of every run can be far more than a piece (books of a few
  // dates): what is emitted is cut at whole transactions no later than
  // where a piece is full, so nothing holds a whole day of the books.
  auto emit_full = [&] {
    if (piece.size() < kPiece) return true;
    emitted += piece.size();
    bool ok = emit(piece);
    piece.clear();
    return ok;
  };
  for (std::uint32_t date : dates) {
    if (days) days->push_back({date, emitted + piece.size()});
    for (std::size_t r = 0; r < readers.size(); ++r) {
      const std::vector<Day>& d = runs_[r].days;
      std::size_t& i = next[r];
      if (i == d.size() || d[i].date != date) continue;
      const std::uint64_t end = i + 1 < d.size() ? d[i + 1].begin : static_cast<std::uint64_t>(runs_[r].length);
      for (std::uint64_t left = end - d[i].begin; left > 0;) {
        const std::size_t before = piece.size();
        const std::uint64_t room = kPiece > piece.size() ? kPiece - piece.size() : 1;
        if (!readers[r].copy_whole(std::min<std::uint64_t>(left, room), left, piece)) return false;
        left -= piece.size() - before;
        if (!emit_full()) return false;
      }
      ++i;
    }
    for (std::size_t h = 0; h < held_.size(); ++h) {
      const Sorted& s = held_[h];
      std::size_t& i = next[readers.size() + h];
      if (i == s.days.size() || s.days[i].date != date) continue;
      const std::uint64_t end = i + 1 < s.days.size() ? s.days[i + 1].begin : s.text.size();
      piece.append(s.text, s.days[i].begin, end - s.days[i].begin);
      ++i;
      if (!emit_full()) return false;
    }
  }
  return piece.empty() || emit(piece);
}

bool DateOrder::spill() {
  if (!work_) {
    auto made = p_->open(folder_, dos::kRead | dos::kWrite | dos::kTemporary);
    if (!made.ok())
      return fail("No work file could be made in " + folder_ + " to sort the journal by date", made.status());
    work_ = std::move(made).value();
  }
  // Only what is held: the runs written before stay where they are.
  std::vector<Run> written;
  written.swap(runs_);
  Run run;
  run.offset = work_size_;
  dos::Status failed;
  std::vector<RunReader> none;
  bool ok = merge(none, &run.days, [&](const std::string& piece) {
    failed = work_->write(piece.data(), piece.size());
    run.length += static_cast<std::int64_t>(piece.size());
    return failed.ok();
  });
  written.swap(runs_);
  if (!ok) return fail("The work file in " + folder_ + " that sorts the journal by date could not be written", failed);
  work_size_ += run.length;
  runs_.push_back(std::move(run));
  for (Sorted& s : held_) {
    s.text.clear();
    spare_.push_back(std::move(s.text));
  }
  held_.clear();
  given_ = 0;
  return true;
}

bool DateOrder::write(const std::function<bool(const std::string&)>& put) {
  if (!problem_.empty()) return false;
  take_all();
  std::vector<RunReader> readers;
  readers.reserve(runs_.size());
  const std::size_t each = runs_.empty() ? kPiece : std::clamp(kMergeBudget / runs_.size(), kLeastPiece, kPiece);
  for (const Run& r : runs_) readers.emplace_back(*work_, r, each);
  bool put_failed = false;
  bool ok = merge(readers, nullptr, [&](const std::string& piece) {
    put_failed = !put(piece);
    return !put_failed;
  });
  if (ok || put_failed) return ok;
  for (const RunReader& r : readers)
    if (r.failed())
      return fail("The work file in " + folder_ + " that sorts the journal by date could not be read", r.failure());
  return false;
}

}  // namespace datatools
