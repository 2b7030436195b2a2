#include "datatools/date_order.h"

#include <algorithm>
#include <cstring>
#include <queue>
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
// blank line, or all of it when it has none.
std::size_t transaction_length(std::string_view t) {
  std::size_t end = t.find("\n\n");
  return end == std::string_view::npos ? t.size() : end + 2;
}

}  // namespace

std::string temporary_folder(dos::Platform& p) {
  std::string folder = p.environment("TMPDIR");
  return folder.empty() ? "/tmp" : folder;
}

// One sorted run of the work file, a transaction at a time.
class DateOrder::RunReader {
 public:
  RunReader(dos::File& f, Run run, std::size_t piece) : f_(f), next_(run.offset), left_(run.length), piece_(piece) {}

  // The next transaction into current(); false at the run's end or on a
  // failed read (failed()).
  bool next() {
    for (;;) {
      std::string_view held(buffer_.data() + begin_, end_ - begin_);
      std::size_t n = transaction_length(held);
      if (n < held.size() || (n > 0 && left_ == 0)) {
        current_ = held.substr(0, n);
        begin_ += n;
        return true;
      }
      if (left_ == 0) return false;
      if (!refill()) return false;
    }
  }
  std::string_view current() const { return current_; }
  bool failed() const { return !failure_.ok(); }
  const dos::Status& failure() const { return failure_; }

 private:
  bool refill() {
    // What is left of the last piece goes to the front; a transaction
    // longer than the buffer (none is) would grow it.
    if (begin_ > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (buffer_.size() < piece_) buffer_.resize(piece_);
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t want =
        std::min<std::size_t>(buffer_.size() - end_, static_cast<std::size_t>(std::min<std::int64_t>(left_, 1 << 30)));
    dos::Status s = f_.seek(next_);
    dos::Result<std::size_t> got = s.ok() ? f_.read(buffer_.data() + end_, want) : dos::Result<std::size_t>(s);
    if (!got.ok() || *got == 0) {
      // Shorter than was written: cut while it was read.
      failure_ = got.ok() ? dos::Status::io_error("", 0, dos::Status::Op::kRead) : got.status();
      return false;
    }
    const auto n = static_cast<std::int64_t>(*got);
    end_ += *got;
    next_ += n;
    left_ -= n;
    return true;
  }

  dos::File& f_;
  std::int64_t next_, left_;
  std::size_t piece_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  std::string_view current_;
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

bool DateOrder::add(std::string_view transactions) {
  // Room for the budget at once, so that growing past it never doubles it.
  if (p_ && held_.capacity() < budget_ + kPiece) held_.reserve(budget_ + kPiece);
  const std::size_t base = held_.size();
  held_.append(transactions);
  for (std::size_t at = 0; at < transactions.size();) {
    std::string_view t = transactions.substr(at);
    const std::size_t n = transaction_length(t);
    items_.push_back({date_of(t), static_cast<std::uint32_t>(n), base + at});
    at += n;
  }
  return held_.size() < budget_ || !p_ || spill();
}

void DateOrder::sort_held() {
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.date < b.date; });
}

bool DateOrder::spill() {
  if (!work_) {
    auto made = p_->open(folder_, dos::kRead | dos::kWrite | dos::kTemporary);
    if (!made.ok())
      return fail("No work file could be made in " + folder_ + " to sort the journal by date", made.status());
    work_ = std::move(made).value();
  }
  sort_held();
  Run run{work_size_, 0};
  std::string piece;
  dos::Status written_ok;
  auto flush = [&] {
    written_ok = work_->write(piece.data(), piece.size());
    if (!written_ok.ok()) return false;
    run.length += static_cast<std::int64_t>(piece.size());
    piece.clear();
    return true;
  };
  bool written = true;
  for (const Item& i : items_) {
    piece.append(held_, i.offset, i.length);
    if (piece.size() >= kPiece && !(written = flush())) break;
  }
  if (!written || (!piece.empty() && !flush()))
    return fail("The work file in " + folder_ + " that sorts the journal by date could not be written", written_ok);
  work_size_ += run.length;
  runs_.push_back(run);
  held_.clear();
  items_.clear();
  return true;
}

bool DateOrder::write(const std::function<bool(const std::string&)>& put) {
  sort_held();
  std::string piece;
  auto give = [&](std::string_view t) {
    piece.append(t);
    if (piece.size() < kPiece) return true;
    bool ok = put(piece);
    piece.clear();
    return ok;
  };
  if (runs_.empty()) {
    for (const Item& i : items_)
      if (!give(std::string_view(held_).substr(i.offset, i.length))) return false;
    return piece.empty() || put(piece);
  }
  // The spilled runs in the order they were written, then what is still
  // held: the earlier run wins a tie, so the order given stands.
  std::vector<RunReader> readers;
  readers.reserve(runs_.size());
  const std::size_t each = std::clamp(kMergeBudget / runs_.size(), kLeastPiece, kPiece);
  for (const Run& r : runs_) readers.emplace_back(*work_, r, each);
  std::size_t held_next = 0;
  auto current = [&](std::size_t source) {
    return source < readers.size() ? readers[source].current()
                                   : std::string_view(held_).substr(items_[held_next].offset, items_[held_next].length);
  };
  auto advance = [&](std::size_t source) {
    if (source < readers.size()) return readers[source].next();
    return ++held_next < items_.size();
  };
  using Head = std::pair<std::uint32_t, std::size_t>;  // date, source
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  for (std::size_t s = 0; s < readers.size(); ++s)
    if (readers[s].next()) heads.push({date_of(readers[s].current()), s});
  if (!items_.empty()) heads.push({items_[0].date, readers.size()});
  while (!heads.empty()) {
    const std::size_t s = heads.top().second;
    heads.pop();
    if (!give(current(s))) return false;
    if (advance(s)) heads.push({date_of(current(s)), s});
  }
  for (const RunReader& r : readers)
    if (r.failed())
      return fail("The work file in " + folder_ + " that sorts the journal by date could not be read", r.failure());
  return piece.empty() || put(piece);
}

}  // namespace datatools
