#pragma once
// Stand-ins for the event loop and the worker pool in tests: the loop is a queue the test drains
// on its own thread; the pool runs each job on a thread of its own.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "framework/command.h"

namespace shell::testing {

class QueueLoop final : public fw::EventLoop {
 public:
  void post(std::function<void()> fn) override {
    std::lock_guard l(mu_);
    q_.push_back(std::move(fn));
    cv_.notify_all();
  }
  // Runs what was posted, waiting up to `wait` for the first item.
  int drain(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    std::unique_lock l(mu_);
    cv_.wait_for(l, wait, [&] { return !q_.empty(); });
    int n = 0;
    while (!q_.empty()) {
      auto fn = std::move(q_.front());
      q_.pop_front();
      l.unlock();
      fn();
      ++n;
      l.lock();
    }
    return n;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

class ThreadPool final : public fw::WorkerPool {
 public:
  ~ThreadPool() override {
    for (auto& t : threads_) t.join();
  }
  void submit(std::function<void()> job) override { threads_.emplace_back(std::move(job)); }

 private:
  std::vector<std::thread> threads_;
};

// Collects the one answer of a call and notes the thread it came on.
struct Answer {
  std::optional<fw::Outcome> outcome;
  std::thread::id thread;
  int calls = 0;
  fw::Reply reply() {
    return [this](fw::Outcome o) {
      outcome = std::move(o);
      thread = std::this_thread::get_id();
      ++calls;
    };
  }
};

}  // namespace shell::testing
