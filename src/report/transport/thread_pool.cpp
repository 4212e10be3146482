#include "report/transport/thread_pool.h"

#include "report/client_log/log.h"
#include "report/upload/socket.h"

namespace dovaze {

bool TaskQueue::Push(Task task) {
  bool short_of_threads;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    short_of_threads = tasks_.size() > waiting_;
  }
  cv_.notify_one();
  return short_of_threads;
}

bool TaskQueue::Pop(Task& task) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  cv_.wait(lock, [this] { return shutdown_ || (!paused_ && !tasks_.empty()); });
  --waiting_;
  if (shutdown_) return false;
  task = std::move(tasks_.front());
  tasks_.pop_front();
  ++busy_;
  return true;
}

void TaskQueue::Done() {
  {
    std::lock_guard lock(mutex_);
    --busy_;
    if (busy_ != 0) return;
  }
  idle_cv_.notify_all();
}

void TaskQueue::SetShutdown(bool shutdown) {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = shutdown;
  }
  if (shutdown) cv_.notify_all();
}

void TaskQueue::SetPaused(bool paused) {
  {
    std::lock_guard lock(mutex_);
    paused_ = paused;
  }
  if (!paused) cv_.notify_all();
}

void TaskQueue::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_cv_.wait(lock, [this] { return busy_ == 0; });
}

size_t TaskQueue::Size() {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void TaskQueue::Clear() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(tasks_);
  }
}

ThreadPool::~ThreadPool() {
  if (abandoned_) {
    // Ended by the system already; joining or locking could wait forever.
    for (auto& t : threads_) t.detach();
    return;
  }
  EndThreads();
}

void ThreadPool::Start(unsigned count) {
  Stop();
  std::lock_guard lock(start_stop_mutex_);
  if (running_) return;
  running_ = true;
  limit_ = count;
  queue_.SetShutdown(false);
  // Threads come with the first tasks: most runs upload one request.
  queue_.SetPaused(false);
}

void ThreadPool::Stop() {
  std::lock_guard lock(start_stop_mutex_);
  if (!running_) return;
  running_ = false;
  queue_.SetPaused(true);
  queue_.WaitIdle();
}

void ThreadPool::EndThreads() {
  Stop();
  std::lock_guard lock(start_stop_mutex_);
  queue_.SetShutdown(true);
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void ThreadPool::Enqueue(Task task) {
  if (!queue_.Push(std::move(task))) return;
  // The task is queued: from here nothing may throw, or the caller would
  // take it for not queued and queue it again. A thread that cannot start
  // leaves it to the threads there are, or to the next task's try.
  try {
    std::lock_guard lock(start_stop_mutex_);
    if (running_ && threads_.size() < limit_) threads_.emplace_back([this] { WorkerLoop(); });
  } catch (...) {
    minilib::LogCaught("ThreadPool::Enqueue");
  }
}

size_t ThreadPool::threads() {
  std::lock_guard lock(start_stop_mutex_);
  return threads_.size();
}

void ThreadPool::WorkerLoop() {
  // An exception must not leave this thread: it would end the installer.
  try {
    SocketLibraryScope sockets;
    Task task;
    while (queue_.Pop(task)) {
      try {
        task();
      } catch (...) {
        // The manager's tasks catch and log what they meet themselves.
      }
      // Released before the task counts as done: what it holds (a request, the
      // manager's outcome handler) is the worker's again once Stop returns.
      task = nullptr;
      queue_.Done();
    }
  } catch (...) {
    minilib::LogCaught("ThreadPool::WorkerLoop");
  }
}

}  // namespace dovaze
