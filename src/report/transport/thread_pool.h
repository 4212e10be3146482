#pragma once
// The upload threads, started as tasks need them up to the count given to
// Start. Tasks still queued when the pool stops stay queued and run on the
// threads of a later Start.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dovaze {

using Task = std::function<void()>;

class TaskQueue {
 public:
  // True when more tasks wait than threads are waiting for one.
  bool Push(Task task);
  // Blocks until a task is there or the queue is shut down; false when shut
  // down, even with tasks left.
  bool Pop(Task& task);
  void SetShutdown(bool shutdown);
  size_t Size();
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> tasks_;
  size_t waiting_ = 0;
  bool shutdown_ = false;
};

class ThreadPool {
 public:
  ThreadPool() = default;
  ~ThreadPool() { Stop(); }
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void Start(unsigned count);
  void Stop();
  void Enqueue(Task task);
  void DiscardQueued() { queue_.Clear(); }
  bool running() const { return running_; }
  size_t queued() { return queue_.Size(); }
  size_t threads();

 private:
  void WorkerLoop();

  std::vector<std::thread> threads_;
  TaskQueue queue_;
  std::mutex start_stop_mutex_;
  std::atomic<bool> running_{false};
  unsigned limit_ = 0;
};

}  // namespace dovaze
