#pragma once
// A runtime for plug-in tests: a queue the test drains as its event loop, a thread per job as
// the worker pool, settings given by the test, and exit/restart only noted.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "framework/runtime.h"

namespace fw::plugins::testing {

class TestLoop final : public EventLoop {
 public:
  void post(std::function<void()> fn) override {
    std::lock_guard l(mu_);
    q_.push_back(std::move(fn));
    cv_.notify_all();
  }
  void drain_once(std::chrono::milliseconds wait) {
    std::unique_lock l(mu_);
    cv_.wait_for(l, wait, [&] { return !q_.empty(); });
    while (!q_.empty()) {
      auto fn = std::move(q_.front());
      q_.pop_front();
      l.unlock();
      fn();
      l.lock();
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

class TestPool final : public WorkerPool {
 public:
  ~TestPool() override {
    for (auto& t : threads_) t.join();
  }
  void submit(std::function<void()> job) override { threads_.emplace_back(std::move(job)); }

 private:
  std::vector<std::thread> threads_;
};

class TestRuntime final : public Runtime {
 public:
  EventLoop& loop() override { return loop_; }
  WorkerPool& pool() override { return pool_; }
  const Json& plugin_settings(const std::string& plugin) const override {
    static const Json none = Json::object();
    auto it = settings.find(plugin);
    return it == settings.end() ? none : *it;
  }
  std::string package_version() const override { return version; }
  void* native_window(const std::string&) const override { return nullptr; }
  void exit(int code) override { exit_code = code; }
  void restart() override { restarted = true; }

  // Calls `handler` and runs the loop until it answers (or the wait runs out).
  Outcome call(const Handler& handler, Invocation inv, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    inv.runtime = this;
    if (inv.window_label.empty()) inv.window_label = "main";
    std::optional<Outcome> got;
    handler(inv, [&](Outcome o) { got = std::move(o); });
    auto until = std::chrono::steady_clock::now() + wait;
    while (!got && std::chrono::steady_clock::now() < until) loop_.drain_once(std::chrono::milliseconds(50));
    return got ? *got : Outcome::failure("no answer");
  }

  Json settings = Json::object();
  std::string version = "0.7.2";
  std::optional<int> exit_code;
  bool restarted = false;

 protected:
  std::shared_ptr<void> state_by_type(std::type_index) const override { return nullptr; }

 private:
  TestLoop loop_;
  TestPool pool_;  // declared last: its threads are joined before the loop goes
};

}  // namespace fw::plugins::testing
