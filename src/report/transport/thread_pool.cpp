#include "report/transport/thread_pool.h"

#include "report/upload/socket.h"

namespace dovaze {

void TaskQueue::Push(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

bool TaskQueue::Pop(Task& task) {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return shutdown_ || !tasks_.empty(); });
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
  queue_.SetShutdown(false);
  for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

void ThreadPool::Stop() {
  std::lock_guard lock(start_stop_mutex_);
  if (!running_) return;
  running_ = false;
  queue_.SetShutdown(true);
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void ThreadPool::Enqueue(Task task) { queue_.Push(std::move(task)); }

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
