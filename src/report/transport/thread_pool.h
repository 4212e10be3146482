#pragma once
// The upload threads, started as tasks need them up to the count given to
// Start. Between runs they wait parked rather than end: starting and joining
// threads cost an installer more than the upload itself. Tasks still queued
// when the pool stops stay queued and wait for a later Start.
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
  // Blocks until a task may be taken or the queue is shut down; false when
  // shut down, even with tasks left. A taken task counts as busy until Done.
  bool Pop(Task& task);
  void Done();
  void SetShutdown(bool shutdown);
  // Paused: tasks stay queued and none is taken.
  void SetPaused(bool paused);
  // Blocks until no taken task is still running.
  void WaitIdle();
  size_t Size();
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_cv_;
  std::deque<Task> tasks_;
  size_t waiting_ = 0;
  size_t busy_ = 0;
  bool shutdown_ = false;
  bool paused_ = true;
};

class ThreadPool {
 public:
  ThreadPool() = default;
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void Start(unsigned count);
  // Returns once no task runs any more; the threads stay for the next Start.
  void Stop();
  // Stops and ends the threads.
  void EndThreads();
  // The process is ending and the system has ended every other thread: the
  // pool's objects are then destroyed without waiting for or locking anything.
  void Abandon() { abandoned_ = true; }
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
  std::atomic<bool> abandoned_{false};
  unsigned limit_ = 0;
};

}  // namespace dovaze
