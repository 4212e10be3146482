#include "report/transport/transport_mgr.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "report/base/module_pin.h"
#include "report/client_log/log.h"
#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report/transport/endpoint.h"
#include "report/upload/host_lookup.h"
#include "report/upload/request_upload.h"
#include "report/upload/uploader.h"
#include "report/wire/client_packet.h"

namespace dovaze {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(300);
// How long stored rows wait at a run's start for the run's own first event.
// A send cycle reports right after the start, but on a loaded machine that
// can take longer than a poll; Stop ends the wait in any case.
constexpr auto kOwnEventHold = std::chrono::seconds(2);
constexpr int32_t kLoadBatch = 10;
constexpr auto kCarriedBound = std::chrono::seconds(30);
// Builds of an own event's packet before it counts as unbuildable.
constexpr int kOwnBuildAttempts = 3;
// Stored rows uploading at once (see DispatchReady).
constexpr size_t kStoredInFlight = 4;

const unsigned g_concurrency = [] {
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1u;
}();

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

unsigned ConcurrencyLimit() { return g_concurrency; }

// Not a plain static: the manager's destruction closes the store and
// destroys condition variables, and either can wait forever for a thread the
// process's end has killed. So when the process ends without the host's
// unload message it is left as it is; otherwise (threads ended in order, or
// never started) it is destroyed with the module's objects, in the order a
// static made at the first call would be. Made on the installer's thread,
// the only one that asks for it.
TransportMgr* TransportMgr::instance_ = nullptr;

void TransportMgr::Reap() {
  if (!instance_->abandoned_) delete instance_;
}

TransportMgr& TransportMgr::Instance() {
  if (!instance_) {
    // Made before the manager is registered for destruction, so destroyed
    // after it: the threads it ends at exit read them until then.
    StoredConfig();
    CurrentEndpoint();
    instance_ = new TransportMgr;
    std::atexit(&Reap);
  }
  return *instance_;
}

TransportMgr::TransportMgr() = default;

TransportMgr::~TransportMgr() {
  EndThreads();
  callbacks_.clear();
  store_.reset();
}

void TransportMgr::EndThreads() {
  Stop();
  EndBackground();
  SettleCarried();
  {
    std::lock_guard lock(worker_lock_);
    worker_exit_ = true;
  }
  worker_cv_.notify_all();
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(worker_lock_);
    worker_exit_ = false;
  }
  pool_.EndThreads();
}

void TransportMgr::Abandon() {
  abandoned_ = true;
  pool_.Abandon();
}

void TransportMgr::WorkerBody() {
  // No exception may leave this thread (it would end the installer); one
  // that ends the worker early leaves nobody waiting for its run.
  try {
    WorkerMain();
    return;
  } catch (...) {
    minilib::LogCaught("TransportMgr::WorkerMain");
  }
  storage_ready_.Set();
  {
    std::lock_guard lock(worker_lock_);
    run_done_ = true;
    worker_gone_ = true;
  }
  worker_cv_.notify_all();
}

void TransportMgr::WorkerMain() {
  for (;;) {
    {
      std::unique_lock lock(worker_lock_);
      worker_cv_.wait(lock, [this] { return run_requested_ || worker_exit_; });
      if (worker_exit_) return;
      run_requested_ = false;
    }
    // A run catches what its passes meet; what it cannot (its end) ends the
    // worker, which the next Start replaces.
    Run();
    {
      std::lock_guard lock(worker_lock_);
      // A Start that came during the run's background delivery has asked
      // for the next one already.
      if (!run_requested_) run_done_ = true;
    }
    worker_cv_.notify_all();
  }
}

void TransportMgr::SetStoreClock(std::function<int64_t()> now_seconds) {
  store_clock_ = std::move(now_seconds);
}

void TransportMgr::Start(const std::function<void()>& meanwhile) {
  if (!stopped_) return;  // a run is already under way
  // From here on threads run code of this module until the process ends.
  PinModule();
  // The last run's background delivery ends here: this run loads the rows.
  // Counted first: a worker still in the last run's passes (its Stop did
  // not wait for it) then finds that run over, and leaves this one's events
  // to this one.
  ++run_;
  end_background_ = true;
  wake_.Notify();
  running_ = true;
  stop_requested_ = false;
  stopped_ = false;
  idle_ = false;
  storage_ready_.Reset();
  settled_run_ = 0;
  // Each run looks the service's name up again, once.
  ForgetHostLookup();
  try {
    // A pool still uploading what the last run carried goes on as it is.
    if (!pool_.running()) {
      // Uploads an earlier run left queued: their rows stay in the store and
      // are loaded again, so running them too would send the same events twice.
      pool_.DiscardQueued();
      // Before the worker runs: its first uploads must find the pool started.
      pool_.Start(g_concurrency);
    }
    // One worker for the process, started with the first run: a thread's
    // start and join cost more than the rest of a send cycle under Wine.
    if (worker_gone_.exchange(false) && worker_.joinable()) worker_.join();
    if (!worker_.joinable()) worker_ = std::thread([this] { WorkerBody(); });
    {
      std::lock_guard lock(worker_lock_);
      run_done_ = false;
      run_requested_ = true;
    }
  } catch (...) {
    // Rolled back: a run left half started would take the next run's events
    // with no worker to record them, and the next Start would not begin one.
    pool_.Stop();
    running_ = false;
    stopped_ = true;
    throw;
  }
  worker_cv_.notify_all();
  // The store is set up while the caller builds its event: Stop waits for it
  // before its own wait begins, so that a store another process holds
  // costs that wait nothing.
  if (meanwhile) meanwhile();
}

void TransportMgr::Enqueue(std::shared_ptr<DovazeRequest> request) {
  request->reported_running = running_;
  {
    std::lock_guard lock(queue_lock_);
    new_requests_.push_back(std::move(request));
    settled_run_ = 0;
  }
  wake_.Notify();
}

void TransportMgr::Stop() {
  if (stopped_) return;
  // Counted from the store's set-up, however long another process holds
  // it: while the caller's pause ran first, the events of every call after
  // the first waited for the opening past the stop wait, and were lost at
  // the installer's end.
  storage_ready_.Wait();
  int32_t wait_ms = StoredConfig().stop_wait_ms;
  if (wait_ms < 0) wait_ms = 0;
  drain_deadline_ms_ = SteadyMs() + wait_ms;
  running_ = false;
  const uint64_t run = run_;
  // What the worker found at the end of its last pass: with nothing of this
  // run's left, the caller neither waits for the worker to look again nor
  // wakes it (a wake-up and its answer cost a good part of a millisecond
  // under Wine). The worker drains on its own at its next wake-up: the next
  // outcome, the next Start, the unload or its poll. Read without the lock:
  // only this thread queues events, and the worker sets the mark under the
  // queue's lock with the queue empty.
  const bool settled = settled_run_ == run;
  if (!settled) wake_.Notify();
  last_stop_drained_ = settled || drained_.WaitFor(run, std::chrono::milliseconds(wait_ms));
  if (last_stop_drained_) {
    // This run's events are settled. Its worker goes on with stored rows in
    // the background until the wait's end or the next Start, and settles
    // what it leaves itself: the caller waits for none of it.
    stopped_ = true;
    return;
  }
  stop_requested_ = true;
  wake_.Notify();
  {
    std::unique_lock lock(worker_lock_);
    worker_cv_.wait(lock, [this] { return run_done_; });
  }
  pool_.Stop();
  // What follows may fail (no memory); the run is over all the same, and a
  // Stop that does not end it would leave the next Start beginning none.
  SettleStopped("TransportMgr::Stop");
  stopped_ = true;
}

void TransportMgr::SettleStopped(const char* where) {
  try {
    // Uploads that ended while the pool was joining posted their outcome
    // after the worker had gone. The store is free now: settle them here, or
    // a delivered event would stay stored and be sent again by the next
    // process.
    settling_ = true;
    RunCallbacks();
    settling_ = false;
    StoreUnstored();
    // Carried uploads whose tasks never ran: their rows wait again.
    ReleaseCarriedRows();
    // Nothing of this process is in flight any more: what it left marked
    // running may be taken by the next start of any installer.
    if (store_) store_->ReleaseOwnership();
  } catch (...) {
    settling_ = false;
    minilib::LogCaught(where);
  }
}

void TransportMgr::EndBackground() {
  end_background_ = true;
  wake_.Notify();
  AwaitWorker();
}

void TransportMgr::AwaitWorker() {
  std::unique_lock lock(worker_lock_);
  worker_cv_.wait(lock, [this] { return run_done_; });
}

void TransportMgr::Quiesce() {
  if (!stopped_) return;
  EndBackground();
  SettleCarried();
}

void TransportMgr::FinishBackground() {
  if (!stopped_) return;
  // A Stop that did not wait for the worker did not wake it either.
  wake_.Notify();
  AwaitWorker();
  SettleCarried();
}

void TransportMgr::SettleCarried() {
  if (!stopped_ || carried_.empty()) return;
  pool_.Stop();
  SettleStopped("TransportMgr::SettleCarried");
}

void TransportMgr::ReleaseCarriedRows() {
  ReleaseRows(carried_);
  carried_.clear();
}

std::vector<int64_t> TransportMgr::RowIds(const std::vector<std::shared_ptr<DovazeRequest>>& list) {
  std::vector<int64_t> rows;
  for (auto& request : list)
    if (request->row_id != 0) rows.push_back(request->row_id);
  return rows;
}

std::vector<int64_t> TransportMgr::HeldRows() const {
  std::vector<int64_t> rows = RowIds(carried_);
  for (int64_t id : RowIds(pending_)) rows.push_back(id);
  return rows;
}

void TransportMgr::CloseStore() {
  if (!stopped_) return;
  EndBackground();
  SettleCarried();
  store_.reset();
  has_store_ = false;
}

void TransportMgr::PostSucceeded(std::shared_ptr<DovazeRequest> request) {
  uint64_t run = run_;
  Post([this, request, run] {
    if (run == run_) reach_ = Reach::kReachable;
    OnRequestSucceeded(request);
  });
}

void TransportMgr::PostFailed(std::shared_ptr<DovazeRequest> request, bool unreachable) {
  uint64_t run = run_;
  Post([this, request, run, unreachable] {
    if (run == run_) reach_ = unreachable ? Reach::kUnreachable : Reach::kReachable;
    OnRequestFailed(request, run, unreachable);
    if (run == run_ && reach_ == Reach::kUnreachable) DeferUntried();
  });
}

void TransportMgr::Post(Handler handler) {
  {
    std::lock_guard lock(callback_lock_);
    callbacks_.push_back(std::move(handler));
  }
  wake_.Notify();
}

void TransportMgr::InitRequestStorage() {
  const DovazeConfig& config = StoredConfig();
  // The store an earlier run of this process left open goes on: opening it
  // again (the file layer's checks, the journal files, the owner slots)
  // would cost the installer more than the whole rest of a send cycle.
  if (store_ && store_->OpenedFor(config.data_dir, config.app_key)) {
    if (store_clock_) store_->SetClock(store_clock_);
    if (store_->Resume(HeldRows())) {
      has_store_ = true;
      storage_ready_.Set();
      return;
    }
  }
  // The rows taken over and the outcomes of carried uploads belong to this
  // store.
  CarryStoredRows();
  FinishCarried();
  // Closed before a new opening, so that a damaged file can be set aside.
  store_.reset();
  auto store = std::make_shared<RequestStorage>();
  if (store_clock_) store->SetClock(store_clock_);
  bool ok = store->Init(config.data_dir, config);
  if (!ok) {
    LOG_ERROR("TransportMgr::InitRequestStorage") << "Storage init failed";
    store.reset();
  }
  store_ = std::move(store);
  has_store_ = store_ != nullptr;
  storage_ready_.Set();
}

void TransportMgr::Run() {
  // The run Start began; a later Start (after a Stop that did not wait for
  // this worker) ends it as Stop would.
  my_run_ = run_;
  // What the last run learned about the service is learned again.
  reach_ = Reach::kUnknown;
  loaded_unanswered_ = false;
  end_background_ = false;
  drained_run_ = false;
  failed_attempts_ = 0;
  try {
    InitRequestStorage();
  } catch (...) {
    // No store for this run (no memory to open it): its events are sent from
    // memory and kept there. The installer's thread may go on either way.
    minilib::LogCaught("TransportMgr::InitRequestStorage");
    store_.reset();
    has_store_ = false;
    storage_ready_.Set();
  }
  hold_stored_ = true;
  // Each run loads at least once, even one whose store was set up only
  // after Stop had begun (its opening outlasting the caller's pause).
  load_deferred_ = true;
  hold_until_ = std::chrono::steady_clock::now() + kOwnEventHold;
  for (;;) {
    try {
      if (!Pass()) break;
    } catch (...) {
      // A pass cut short (no memory) is tried again after the poll interval:
      // what it had in hand is still in the lists or in the store.
      minilib::LogCaught("TransportMgr::Run");
      if (stop_requested_) break;
      wake_.WaitUntil(std::chrono::steady_clock::now() + kPollInterval);
    }
    if (stop_requested_) break;
  }
  const bool handed_over = drained_run_ && DeliverInBackground();
  // What Stop gave up on keeps its row (running, reset by the next opening of
  // the store); the next run must not wait for it. One without a row is kept
  // here: its event has nowhere else to be.
  for (auto* list : {&pending_, &in_flight_})
    for (auto& request : *list)
      if (request->row_id == 0) KeepUnstored(request);
  // Rows a next run takes over stay loaded for it.
  if (!handed_over) pending_.clear();
  in_flight_.clear();
  std::vector<std::shared_ptr<DovazeRequest>> late;
  {
    // Those of a run that Start began during the background delivery are
    // that run's own events: left queued for it. Taken under the worker's
    // lock, which Start asks for the run under before its caller can report:
    // a request found here without that ask is one of this run's.
    std::lock_guard lock(worker_lock_);
    if (!run_requested_) {
      std::lock_guard queue(queue_lock_);
      late.swap(new_requests_);
    }
  }
  for (auto& request : late) KeepUnstored(request);
  StoreUnstored();
  // After a drained run nobody else settles it: with nothing of its own
  // still uploading or handed to the next run, what it marked may be taken
  // by any installer.
  if (drained_run_ && carried_.empty() && pending_.empty() && store_) store_->ReleaseOwnership();
}

bool TransportMgr::DeliverInBackground() {
  const int64_t until = drain_deadline_ms_;
  try {
    while (!end_background_ && SteadyMs() < until) {
      RunCallbacks();
      StoreUnstored();
      // Only while the service has taken all this run sent: rows it refuses
      // or fails would be tried again and again in the background.
      if (reach_ == Reach::kReachable && failed_attempts_ == 0) {
        LoadPending();
        DispatchReady();
      }
      if (pending_.empty() && in_flight_.empty()) break;
      int64_t left = until - SteadyMs();
      if (left <= 0) break;
      if (left > kPollInterval.count()) left = kPollInterval.count();
      wake_.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(left));
    }
    RunCallbacks();
  } catch (...) {
    minilib::LogCaught("TransportMgr::DeliverInBackground");
  }
  bool next_run;
  {
    std::lock_guard lock(worker_lock_);
    next_run = run_requested_;
  }
  if (next_run) {
    // A Start ended it: the next run takes the loaded rows over as they are,
    // without writing them back and reading them again.
    carried_.insert(carried_.end(), in_flight_.begin(), in_flight_.end());
    in_flight_.clear();
    return true;
  }
  // Uploads under way go on (carried); rows not handed out wait in the store.
  CarryStoredRows();
  idle_ = carried_.empty() && last_loaded_ == 0;
  return false;
}

bool TransportMgr::Pass() {
  RunCallbacks();
  StoreUnstored();
  // Taken in even once Stop has begun: the load that Stop may still make
  // must find the run's own events ahead of the stored rows. Not once a
  // later Start has come: what is queued then is the next run's.
  if (run_ == my_run_) DrainNewRequests();
  // The run's own events are handed out before the load: its event's upload
  // need not wait for the reading of stored rows, which then overlaps it.
  DispatchReady();
  const bool running = Running();
  if (running || load_deferred_) {
    LoadPending();
    DispatchReady();
  }
  if (running) {
    bool queued;
    {
      std::lock_guard lock(queue_lock_);
      queued = !new_requests_.empty();
      // Read by Stop: set under the lock Enqueue clears it under.
      if (!queued && OwnEventsSettled()) settled_run_ = my_run_;
    }
    idle_ = !queued && pending_.empty() && in_flight_.empty() && carried_.empty() &&
            last_loaded_ == 0 && !load_deferred_;
    wake_.WaitUntil(std::chrono::steady_clock::now() + kPollInterval);
  } else {
    // Stop waits for this run's events only: stored rows uploading then go
    // on after it (carried), and those not handed out yet wait in the store.
    if (OwnEventsSettled()) {
      drained_run_ = true;
      drained_.Set(my_run_);
      return false;
    }
    if (stop_requested_) return false;
    // Draining: wait for the next handler (or the end of Stop's wait)
    // instead of passing again at once.
    int64_t left = drain_deadline_ms_ - SteadyMs();
    if (left <= 0 || left > kPollInterval.count()) left = kPollInterval.count();
    wake_.WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(left));
  }
  return true;
}

bool TransportMgr::OwnEventsSettled() const {
  auto own = [](const std::shared_ptr<DovazeRequest>& r) { return !r->loaded; };
  return std::none_of(pending_.begin(), pending_.end(), own) &&
         std::none_of(in_flight_.begin(), in_flight_.end(), own);
}

void TransportMgr::CarryStoredRows() {
  ReleaseRows(TakeStoredPending());
  carried_.insert(carried_.end(), in_flight_.begin(), in_flight_.end());
  in_flight_.clear();
}

std::vector<std::shared_ptr<DovazeRequest>> TransportMgr::TakeStoredPending() {
  std::vector<std::shared_ptr<DovazeRequest>> taken, kept;
  for (auto& request : pending_)
    (store_ && request->loaded && request->row_id != 0 ? taken : kept).push_back(request);
  pending_.swap(kept);
  return taken;
}

void TransportMgr::ReleaseRows(const std::vector<std::shared_ptr<DovazeRequest>>& requests) {
  std::vector<int64_t> rows = RowIds(requests);
  if (store_ && !rows.empty()) store_->ReleaseRequests(rows);
}

void TransportMgr::FinishCarried() {
  // Each upload ends within its limits; the bound only keeps a run from
  // waiting on one whose outcome could not be posted.
  const auto until = std::chrono::steady_clock::now() + kCarriedBound;
  while (!carried_.empty() && std::chrono::steady_clock::now() < until) {
    RunCallbacks();
    if (carried_.empty()) return;
    wake_.WaitUntil(std::min(until, std::chrono::steady_clock::now() + kPollInterval));
  }
  ReleaseCarriedRows();
}

void TransportMgr::DispatchReady() {
  while (!pending_.empty() && in_flight_.size() < FlightLimit()) {
    // This run's own events go first: before the service has answered one
    // upload is out at a time, and a stored row ahead of the event would
    // make the event wait for the stored row's attempts.
    auto next = std::find_if(pending_.begin(), pending_.end(),
                             [](const std::shared_ptr<DovazeRequest>& r) { return !r->loaded; });
    if (next == pending_.end()) {
      // A run starts before its caller has reported: stored rows wait for
      // its first event, for Stop, or for kOwnEventHold.
      if (hold_stored_ && Running() && std::chrono::steady_clock::now() < hold_until_) break;
      // Stored rows share the service with the run's own events, and under
      // Wine every upload's socket calls queue at the same server: a few at
      // a time, none while an own event of a running run is still uploading,
      // so that the caller's pause covers its event. Uploads carried from
      // the last run count among them.
      if (Running() && !OwnEventsSettled()) break;
      size_t stored = carried_.size();
      for (auto& r : in_flight_) stored += r->loaded;
      if (stored >= StoredFlightLimit()) break;
      next = pending_.begin();
    }
    hold_stored_ = false;
    auto request = *next;
    in_flight_.push_back(request);
    pending_.erase(next);
    if (!TryDispatch(request)) {
      // Left for the next pass, first in line as before.
      RemoveInFlight(request);
      pending_.insert(pending_.begin(), request);
      break;
    }
  }
}

void TransportMgr::KeepUnstored(const std::shared_ptr<DovazeRequest>& request) {
  // One left in flight by the run may end its series after the run.
  if (std::find(unstored_.begin(), unstored_.end(), request) == unstored_.end())
    unstored_.push_back(request);
}

void TransportMgr::StoreUnstored() {
  if (!store_) return;
  while (!unstored_.empty()) {
    auto& request = unstored_.front();
    int64_t row_id = 0;
    if (!store_->RecordRequest(request, false, row_id)) {
      // Each try may wait the busy bound: the rest waits for the next pass.
      LOG_ERROR("TransportMgr::StoreUnstored")
          << "event not stored, kept for a later try: " << request->event_code
          << ", kept: " << unsigned(unstored_.size());
      return;
    }
    request->row_id = row_id;
    LOG_INFO("TransportMgr::StoreUnstored") << "event stored late: " << request->event_code;
    unstored_.erase(unstored_.begin());
  }
}

void TransportMgr::RunCallbacks() {
  std::vector<Handler> handlers;
  {
    std::lock_guard lock(callback_lock_);
    handlers.swap(callbacks_);
  }
  // The outcomes of uploads that ended together settle in one commit.
  bool group = store_ && handlers.size() > 1;
  if (group) store_->BeginWrites();
  // Each outcome on its own: one that fails must neither cost the others
  // nor leave the group's transaction open.
  for (auto& handler : handlers) {
    try {
      handler();
    } catch (...) {
      minilib::LogCaught("TransportMgr::RunCallbacks");
    }
  }
  if (group) store_->EndWrites();
}

void TransportMgr::DrainNewRequests() {
  std::vector<std::shared_ptr<DovazeRequest>> fresh;
  {
    std::lock_guard lock(queue_lock_);
    // Room first: once taken from the queue, no request may be dropped by a
    // failing allocation.
    pending_.reserve(pending_.size() + new_requests_.size());
    fresh.swap(new_requests_);
  }
  for (auto& request : fresh) {
    try {
      if (store_) {
        int64_t row_id = 0;
        if (store_->RecordRequest(request, true, row_id))
          request->row_id = row_id;
        else
          LOG_ERROR("TransportMgr::DrainNewRequests")
              << "event not stored, sent from memory: " << request->event_code;
      }
    } catch (...) {
      // Not recorded: sent from memory, as when the insert fails.
    }
    pending_.push_back(std::move(request));
  }
}

size_t TransportMgr::FlightLimit() const { return reach_ == Reach::kReachable ? g_concurrency : 1; }

size_t TransportMgr::StoredFlightLimit() const {
  return std::min<size_t>(FlightLimit(), kStoredInFlight);
}

void TransportMgr::LoadPending() {
  last_loaded_ = 0;
  load_deferred_ = false;
  if (!store_) return;
  // While stored rows wait for the run's own first event they are not read
  // either: a load then held the worker while that event came, delaying its
  // insert and upload (and so the service's first answer) by the load's
  // time. The same batch is loaded once the wait ends: at the event's
  // dispatch, at Stop, or at kOwnEventHold.
  if (hold_stored_ && Running() && std::chrono::steady_clock::now() < hold_until_) {
    load_deferred_ = true;
    return;
  }
  // A service this run could not connect to is not asked again for stored
  // rows; they wait for a later run (or for an upload of this run that gets
  // through, which makes the service reachable again).
  if (reach_ == Reach::kUnreachable) return;
  if (pending_.size() + in_flight_.size() + carried_.size() >= g_concurrency) return;
  // Before the service has answered, one batch: the next waits for the
  // first outcome.
  if (reach_ == Reach::kUnknown && loaded_unanswered_) return;
  loaded_unanswered_ = reach_ == Reach::kUnknown;
  // Their packets are built by the pool threads that upload them: the
  // worker's time goes to the store and the outcomes.
  auto loaded = store_->LoadPendingRequests(kLoadBatch, RequestStorage::Packets::kByUploader);
  last_loaded_ = loaded.size();
  for (auto& request : loaded) pending_.push_back(request);
}

void TransportMgr::DeferUntried() {
  // Rows loaded from the store and not yet tried go back untouched. Events
  // of this run are still tried as always: the service may be back.
  auto deferred = TakeStoredPending();
  for (auto& request : deferred) LogRequest("Request_Deferred", *request);
  ReleaseRows(deferred);
}

bool TransportMgr::TryDispatch(const std::shared_ptr<DovazeRequest>& request) {
  try {
    Dispatch(request);
    return true;
  } catch (...) {
    minilib::LogCaught("TransportMgr::Dispatch");
    return false;
  }
}

void TransportMgr::Dispatch(const std::shared_ptr<DovazeRequest>& request) {
  pool_.Enqueue([this, request] {
    try {
      Upload(request);
    } catch (...) {
      // An attempt that could not be made (no memory) counts as a failed
      // one, so that the worker does not wait for its outcome.
      minilib::LogCaught("TransportMgr::Upload");
      PostFailed(request, false);
    }
  });
}

void TransportMgr::Upload(const std::shared_ptr<DovazeRequest>& request) {
  // A stored row's packet is built here, as at its loading, so that the
  // worker is not held by the sealing.
  if (request->packet_time_ms != 0) {
    Bytes packet;
    // A run's own event is tried as often as its caller would have.
    bool built = false;
    for (int attempt = 0; attempt < (request->loaded ? 1 : kOwnBuildAttempts) && !built; ++attempt)
      built = BuildPacketAt(request->event_code, request->params, request->packet_time_ms, packet);
    if (!built) {
      Post([this, request] { OnRequestUnbuildable(request); });
      return;
    }
    request->content = std::move(packet);
    request->packet_time_ms = 0;
  }
  // Chosen when the upload begins: short once Stop has begun, but for the
  // first attempt of an event reported before (the worker may hand it out
  // only after Stop has begun, when the store's opening took longer than the
  // caller's pause).
  UploadLimits limits =
      LimitsFor(running_ || (request->reported_running && request->report_count == 0));
  CollectEndpoint endpoint = CurrentEndpoint();
  switch (UploadRequest(*request, endpoint.host, endpoint.port, limits)) {
    case AttemptOutcome::kDelivered:
      PostSucceeded(request);
      break;
    case AttemptOutcome::kFailed:
      PostFailed(request, false);
      break;
    case AttemptOutcome::kUnreachable:
      PostFailed(request, true);
      break;
  }
}

void TransportMgr::OnRequestSucceeded(const std::shared_ptr<DovazeRequest>& request) {
  if (store_) store_->DeleteRequest(request->row_id);
  std::erase(unstored_, request);
  RemoveInFlight(request);
  LogRequest("Request_Succeed", *request);
}

void TransportMgr::OnRequestFailed(const std::shared_ptr<DovazeRequest>& request, uint64_t run,
                                   bool unreachable) {
  ++failed_attempts_;
  if (run != run_ && store_) {
    // Posted by an upload of an earlier run: the row is loaded again from the
    // store; a retry from here would send the event twice. One carried from
    // the last run still holds its row: it waits again, its attempt counted.
    LogRequest("Request_Failed", *request);
    for (auto* list : {&carried_, &in_flight_}) {
      auto held = std::find(list->begin(), list->end(), request);
      if (held == list->end()) continue;
      list->erase(held);
      request->params["report_count"] = std::to_string(request->report_count);
      if (request->row_id != 0) store_->UpdateFailedRequest(request);
      break;
    }
    return;
  }
  request->params["report_count"] = std::to_string(request->report_count);
  Bytes rebuilt;
  if (BuildPacket(request->event_code, request->params, rebuilt))
    request->content = std::move(rebuilt);
  // Once the pool has stopped nothing can retry: the series ends here.
  if (request->report_count < kImmediateAttempts && !settling_) {
    // After a refused connect the row is not written between the attempts:
    // it stays held, the series' end writes its count and time as they would
    // be, and a run that ends meanwhile leaves it to the next start's reset.
    if (store_ && !unreachable) store_->UpdateRequest(request);
    // Logged before the request goes back to a pool thread, which then owns it.
    LogRequest("Request_Failed", *request);
    if (TryDispatch(request)) return;
    // Not handed on: its series ends here, as after its last attempt.
  }
  RemoveInFlight(request);
  if (request->row_id == 0)
    KeepUnstored(request);
  else if (store_)
    store_->UpdateFailedRequest(request);
  LogRequest("Request_Failed", *request);
}

void TransportMgr::OnRequestUnbuildable(const std::shared_ptr<DovazeRequest>& request) {
  RemoveInFlight(request);
  if (store_) store_->DropUnbuildable(*request);
  // A batch loaded before the service answered and used up without an
  // upload leaves no answer to wait for: the next batch may be loaded.
  auto stored = [](const std::shared_ptr<DovazeRequest>& r) { return r->loaded; };
  if (reach_ == Reach::kUnknown && std::none_of(pending_.begin(), pending_.end(), stored) &&
      std::none_of(in_flight_.begin(), in_flight_.end(), stored))
    loaded_unanswered_ = false;
}

void TransportMgr::RemoveInFlight(const std::shared_ptr<DovazeRequest>& request) {
  // By identity: without a store every request has row id 0.
  for (auto* list : {&in_flight_, &carried_}) {
    auto it = std::find(list->begin(), list->end(), request);
    if (it != list->end()) {
      list->erase(it);
      return;
    }
  }
}

}  // namespace dovaze
