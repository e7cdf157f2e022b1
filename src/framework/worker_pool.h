#pragma once
// A fixed pool of worker threads for blocking command work. Joins its threads on destruction
// after finishing queued jobs.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/command.h"

namespace fw {

class ThreadPool final : public WorkerPool {
 public:
  explicit ThreadPool(unsigned threads = 4);
  ~ThreadPool() override;
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> job) override;

 private:
  void work();
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace fw
