#pragma once
// A manual-reset event, and the wake-up signal of the worker.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace dovaze {

class ManualResetEvent {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    cv_.notify_all();
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }
  // True when the event was set within the wait.
  bool WaitFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, wait, [this] { return set_; });
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// Which run last reached a point (its own events settled): a run begun
// after it does not find the mark set for itself.
class RunMark {
 public:
  void Set(uint64_t run) {
    {
      std::lock_guard lock(mutex_);
      run_ = run;
    }
    cv_.notify_all();
  }
  // True when the mark was set for run within the wait.
  bool WaitFor(uint64_t run, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, wait, [&] { return run_ == run; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t run_ = 0;
};

// Ends the worker's wait early; a signal given while it was busy is kept for
// its next wait, so none is lost.
class WakeSignal {
 public:
  void Notify() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
    }
    cv_.notify_one();
  }
  void WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    cv_.wait_until(lock, deadline, [this] { return pending_; });
    pending_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
};

}  // namespace dovaze
