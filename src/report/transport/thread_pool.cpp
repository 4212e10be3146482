#include "report/transport/thread_pool.h"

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
  cv_.wait(lock, [this] { return shutdown_ || !tasks_.empty(); });
  --waiting_;
  if (shutdown_) return false;
  task = std::move(tasks_.front());
  tasks_.pop_front();
  return true;
}

void TaskQueue::SetShutdown(bool shutdown) {
  {
    std::lock_guard lock(mutex_);
    shutdown_ = shutdown;
  }
  if (shutdown) cv_.notify_all();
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

void ThreadPool::Start(unsigned count) {
  Stop();
  std::lock_guard lock(start_stop_mutex_);
  if (running_) return;
  running_ = true;
  limit_ = count;
  queue_.SetShutdown(false);
  // Threads come with the first tasks: most runs upload one request.
}

void ThreadPool::Stop() {
  std::lock_guard lock(start_stop_mutex_);
  if (!running_) return;
  running_ = false;
  queue_.SetShutdown(true);
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void ThreadPool::Enqueue(Task task) {
  if (!queue_.Push(std::move(task))) return;
  std::lock_guard lock(start_stop_mutex_);
  if (running_ && threads_.size() < limit_) threads_.emplace_back([this] { WorkerLoop(); });
}

size_t ThreadPool::threads() {
  std::lock_guard lock(start_stop_mutex_);
  return threads_.size();
}

void ThreadPool::WorkerLoop() {
  SocketLibraryScope sockets;
  for (;;) {
    Task task;
    bool taken = queue_.Pop(task);
    if (!running_) break;
    if (taken) task();
  }
}

}  // namespace dovaze
