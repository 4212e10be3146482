#pragma once
// Moves report requests from the facade to the collection service: one worker
// thread owns the lists and the store; pool threads only upload and post
// their outcome back.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/records/records.h"
#include "report/transport/event.h"
#include "report/transport/thread_pool.h"
#include "report/upload/request_upload.h"

namespace dovaze {

class RequestStorage;

// Hardware threads, read once: pool size and largest in-flight count.
unsigned ConcurrencyLimit();

class TransportMgr {
 public:
  static TransportMgr& Instance();
  ~TransportMgr();

  // meanwhile: work of the caller's that runs on its thread while the
  // worker sets up the store. Returns without waiting for the set-up: Stop
  // waits for it.
  void Start(const std::function<void()>& meanwhile = {});
  void Enqueue(std::shared_ptr<DovazeRequest> request);
  void Stop();
  bool IsRunning() const { return running_; }
  // Ends the worker and the pool threads, which otherwise wait between runs
  // for the next one. Before the library is unloaded.
  void EndThreads();
  // Ends the last run's background delivery and waits for every upload it
  // left: before the configuration its threads read changes.
  void Quiesce();
  // Waits until the last run's background delivery of stored rows has
  // ended by itself (nothing left, or the end of its Stop's wait), and
  // settles the uploads it left going.
  void FinishBackground();
  // The process is ending and the system has ended every other thread.
  void Abandon();
  // Between runs the store stays open for the next one; this closes it (no
  // effect while a run is under way), so that its files can be removed.
  void CloseStore();

  void PostSucceeded(std::shared_ptr<DovazeRequest> request);
  // unreachable: no connection to the service could be made.
  void PostFailed(std::shared_ptr<DovazeRequest> request, bool unreachable = false);

  // Nothing queued, pending or in flight, and the last load found no row
  // ready: what a run can deliver now has been delivered.
  bool Idle() const { return idle_; }
  // Whether the last Stop ended its wait because the lists had drained.
  bool LastStopDrained() const { return last_stop_drained_; }
  // Whether the current run has a store; waits for its set-up.
  bool HasStore() {
    if (!stopped_) storage_ready_.Wait();
    return has_store_;
  }
  // Seconds since 1970 as the store sees them; tests age rows with it.
  void SetStoreClock(std::function<int64_t()> now_seconds);

 private:
  TransportMgr();
  using Handler = std::function<void()>;
  static TransportMgr* instance_;
  static void Reap();

  void InitRequestStorage();
  // The worker thread's body: one Run for each Start, until EndThreads.
  void WorkerBody();
  void WorkerMain();
  void Run();
  // One pass over the lists; false when the run is over.
  bool Pass();
  // Hands pending requests to the pool as the flight limit allows.
  void DispatchReady();
  // Stored rows wait at a run's start for its own first event (see Pass).
  bool hold_stored_ = true;
  std::chrono::steady_clock::time_point hold_until_{};
  // A load still owed to this run (put off by that wait, or not yet made):
  // made when the wait ends, Stop included.
  bool load_deferred_ = false;
  void RunCallbacks();
  void DrainNewRequests();
  void LoadPending();
  // Once the service proved unreachable: rows loaded from the store and not
  // yet tried wait there for a later run.
  void DeferUntried();
  void Dispatch(const std::shared_ptr<DovazeRequest>& request);
  // False when the request could not be handed to the pool (it is then not
  // queued there).
  bool TryDispatch(const std::shared_ptr<DovazeRequest>& request);
  // On a pool thread: the packet if it is to be built, the upload, the
  // outcome posted.
  void Upload(const std::shared_ptr<DovazeRequest>& request);
  void OnRequestSucceeded(const std::shared_ptr<DovazeRequest>& request);
  void OnRequestFailed(const std::shared_ptr<DovazeRequest>& request, uint64_t run,
                       bool unreachable);
  // A stored row whose packet its pool thread could not build.
  void OnRequestUnbuildable(const std::shared_ptr<DovazeRequest>& request);
  void RemoveInFlight(const std::shared_ptr<DovazeRequest>& request);
  // No event of this run is queued, pending or in flight.
  bool OwnEventsSettled() const;
  // After Stop has found the run's own events settled: stored rows go on
  // being loaded and sent until the stop wait's end, the next Start, or the
  // store's closing.
  // True when a Start ended it: the rows it holds pass to that run.
  bool DeliverInBackground();
  // Ends that delivery now and waits for the worker.
  void EndBackground();
  void AwaitWorker();
  // At the end of the background delivery: stored rows not handed out go
  // back to the store; those uploading go on as carried uploads.
  void CarryStoredRows();
  // Worker thread: waits for the carried uploads' outcomes (before the store
  // they belong to is closed).
  void FinishCarried();
  // Caller's thread, the worker between runs: ends the carried uploads,
  // settles their outcomes and gives up the owner slot.
  void SettleCarried();
  // Caller's thread, worker and pool stopped: the outcomes posted, the
  // events kept in memory stored, the carried rows freed, the slot given up.
  void SettleStopped(const char* where);
  // The row ids of the requests that have one.
  static std::vector<int64_t> RowIds(const std::vector<std::shared_ptr<DovazeRequest>>& list);
  // Takes the rows read back from the store out of the pending list.
  std::vector<std::shared_ptr<DovazeRequest>> TakeStoredPending();
  // Their rows wait in the store again, untouched.
  void ReleaseRows(const std::vector<std::shared_ptr<DovazeRequest>>& requests);
  // Rows this process holds across runs: carried uploads, rows taken over.
  std::vector<int64_t> HeldRows() const;
  // Carried uploads whose outcome never came: their rows wait again.
  void ReleaseCarriedRows();
  // A request no row holds (its insert failed) whose series ended or that
  // the run leaves behind: kept until a row can be written for it.
  void KeepUnstored(const std::shared_ptr<DovazeRequest>& request);
  // Writes waiting rows for the kept requests, outside any write group.
  void StoreUnstored();
  void Post(Handler handler);
  // Uploads in flight at once: one until the run has reached the service.
  size_t FlightLimit() const;
  size_t StoredFlightLimit() const;

  // What this run learned about the service from its uploads.
  enum class Reach { kUnknown, kReachable, kUnreachable };

  std::mutex queue_lock_;
  std::vector<std::shared_ptr<DovazeRequest>> new_requests_;
  std::vector<std::shared_ptr<DovazeRequest>> pending_;
  std::vector<std::shared_ptr<DovazeRequest>> in_flight_;
  std::vector<std::shared_ptr<DovazeRequest>> unstored_;  // worker thread (caller's after Stop)
  // Stored rows whose uploads a drained run left going: their outcomes are
  // settled by a later run, or when the store closes or the threads end.
  std::vector<std::shared_ptr<DovazeRequest>> carried_;  // as unstored_
  std::thread worker_;
  std::mutex worker_lock_;
  std::condition_variable worker_cv_;
  bool run_requested_ = false;            // under worker_lock_
  bool run_done_ = true;                  // under worker_lock_
  bool worker_exit_ = false;              // under worker_lock_
  std::atomic<bool> worker_gone_{false};  // the worker ended by an exception
  std::atomic<bool> abandoned_{false};
  RunMark drained_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> end_background_{false};
  bool drained_run_ = false;      // worker thread
  uint64_t failed_attempts_ = 0;  // worker thread, in this run
  std::atomic<bool> stopped_{true};
  std::mutex callback_lock_;
  std::vector<Handler> callbacks_;
  std::shared_ptr<RequestStorage> store_;
  ManualResetEvent storage_ready_;

  WakeSignal wake_;
  std::atomic<uint64_t> run_{0};
  uint64_t my_run_ = 0;  // worker thread: the run it is in
  // The run whose own events the worker found settled at the end of a pass
  // (set under queue_lock_, which Enqueue clears it under).
  std::atomic<uint64_t> settled_run_{0};
  // The run under way is the worker's and has not begun its Stop.
  bool Running() const { return running_ && run_ == my_run_; }
  std::atomic<int64_t> drain_deadline_ms_{0};
  std::atomic<bool> last_stop_drained_{false};
  std::atomic<bool> has_store_{false};
  std::atomic<bool> idle_{false};
  size_t last_loaded_ = 0;
  Reach reach_ = Reach::kUnknown;   // worker thread (caller's once the pool stopped)
  bool loaded_unanswered_ = false;  // a batch was loaded before the service answered
  bool settling_ = false;           // Stop runs the handlers left after the pool ended
  std::function<int64_t()> store_clock_;
  ThreadPool pool_;
};

}  // namespace dovaze
