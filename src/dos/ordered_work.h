// Work done by threads of their own and handed back in the order it was
// given: the CPU work of a command (compressing, formatting, checking)
// beside the thread that does its file work, or the reading of many small
// files (the reports' ledgers) beside the thread that prints. A platform
// takes calls from several threads at once; a job of the tools makes none
// all the same, so that their runs under the tests' fault platform fail
// the same n-th call every time.
//
// One thread gives; one thread (the same or another) takes. A job runs
// once, on any of the threads; with one thread the jobs run one after
// another in the order given, so a job may keep state from the one before.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace dos {

// Threads for a command's CPU work beside its own: a few, and none more
// than the machine has to spare.
inline unsigned spare_threads(unsigned most) {
  unsigned cores = std::thread::hardware_concurrency();
  return std::max(1u, std::min(most, cores > 1 ? cores - 1 : 1u));
}

template <typename In, typename Out>
class OrderedWork {
 public:
  using Job = std::function<Out(In&)>;

  OrderedWork(unsigned threads, Job job) : job_(std::move(job)) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { serve(); });
  }
  // Work not taken is dropped; a job under way is waited for.
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> l(m_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Hands on work; waits while `most` are given and not taken. False (the
  // work dropped) once closed.
  bool give(In in, std::size_t most = static_cast<std::size_t>(-1)) {
    {
      std::unique_lock<std::mutex> l(m_);
      room_.wait(l, [&] { return closed_ || items_.size() < most; });
      if (closed_) return false;
      items_.push_back(Item{std::move(in)});
    }
    work_.notify_one();
    return true;
  }
  // The taker wants no more: a give waiting for room, and every give after, returns false.
  void close() {
    {
      std::lock_guard<std::mutex> l(m_);
      closed_ = true;
    }
    room_.notify_all();
  }
  // Given and not taken.
  std::size_t pending() const {
    std::lock_guard<std::mutex> l(m_);
    return items_.size();
  }
  // The result of the oldest work not taken, waited for; only while pending() > 0.
  // A job that threw throws here.
  Out take() {
    std::unique_lock<std::mutex> l(m_);
    done_.wait(l, [&] { return items_.front().done; });
    return pop(l);
  }
  // The same when it is done already.
  std::optional<Out> try_take() {
    std::unique_lock<std::mutex> l(m_);
    if (items_.empty() || !items_.front().done) return std::nullopt;
    return pop(l);
  }

 private:
  struct Item {
    In in;
    std::optional<Out> out = std::nullopt;
    std::exception_ptr error = nullptr;
    bool done = false;
  };

  Out pop(std::unique_lock<std::mutex>& l) {
    Item item = std::move(items_.front());
    items_.pop_front();
    --next_;  // the item taken had been started
    l.unlock();
    room_.notify_all();
    if (item.error) std::rethrow_exception(item.error);
    return std::move(*item.out);
  }

  void serve() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      work_.wait(l, [&] { return stopping_ || next_ < items_.size(); });
      if (stopping_) return;
      // A deque keeps its elements in place as others come and go.
      Item& item = items_[next_++];
      l.unlock();
      std::optional<Out> out;
      std::exception_ptr error;
      try {
        out.emplace(job_(item.in));
      } catch (...) {
        error = std::current_exception();
      }
      l.lock();
      item.out = std::move(out);
      item.error = error;
      item.done = true;
      done_.notify_all();
    }
  }

  Job job_;
  mutable std::mutex m_;
  std::condition_variable work_, done_, room_;
  std::deque<Item> items_;
  std::size_t next_ = 0;  // the first item no thread has started
  bool stopping_ = false, closed_ = false;
  std::vector<std::thread> threads_;
};

// Jobs given by one thread and their results handled by the same thread in
// the order given, as they come back, while threads of their own do the
// jobs ahead: for a walk that reads a file per item in those threads and
// prints on its own. At most a few results per thread wait to be handled.
// With one thread (none to spare) each job is done where it is given, so
// such a run is the plain loop, for the results to be held against.
template <typename In, typename Out>
class InOrder {
 public:
  using Job = std::function<Out(In&)>;
  // False: nothing more is handled or done.
  using Handle = std::function<bool(Out&)>;

  InOrder(unsigned threads, Job job, Handle handle)
      : job_(std::move(job)), handle_(std::move(handle)), ahead_(2 * std::size_t{std::max(1u, threads)}) {
    if (threads > 1) work_.emplace(threads, job_);
  }

  // False once a handle said stop. A job that threw throws here or in finish().
  bool give(In in) {
    if (stopped_) return false;
    if (!work_) {
      Out out = job_(in);
      return keep(out);
    }
    while (std::optional<Out> done = work_->try_take())
      if (!keep(*done)) return false;
    while (work_->pending() >= ahead_) {
      Out out = work_->take();
      if (!keep(out)) return false;
    }
    work_->give(std::move(in));
    return true;
  }
  // Handles every result still to come; false when a handle said stop.
  bool finish() {
    while (!stopped_ && work_ && work_->pending() > 0) {
      Out out = work_->take();
      keep(out);
    }
    return !stopped_;
  }

 private:
  bool keep(Out& out) {
    if (!handle_(out)) stopped_ = true;
    return !stopped_;
  }

  Job job_;
  Handle handle_;
  std::size_t ahead_;
  bool stopped_ = false;
  std::optional<OrderedWork<In, Out>> work_;
};

}  // namespace dos
