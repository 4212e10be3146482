// No exception crosses an export into the host, nor ends a thread of the
// report client. This program replaces the allocator so that the Nth
// allocation of the installer's thread (or of every other thread) fails; each
// export linked into it is called with harmless arguments while the failure
// is moved one allocation further each time, until a call completes without
// reaching it. Every call must return to its caller, and a call that failed
// must leave its documented failure result in place of its arguments.
#include <windows.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "collector_fixture.h"
#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "report/client/dovaze_client.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"
#include "report_client_testing.h"
#include "reporting/report_fields.h"

namespace {

// Armed for one thread only: the report client's own threads keep working.
DWORD g_armedThread = 0;
long g_allocationsLeft = -1;
bool g_failed = false;
// Or armed for every thread but one (the installer's): the report client's
// worker, upload threads and log writer, counted together.
std::atomic<DWORD> g_sparedThread{0};
std::atomic<long> g_othersLeft{-1};
std::atomic<bool> g_othersFailed{false};

void* Allocate(size_t n) {
  if (g_armedThread && GetCurrentThreadId() == g_armedThread && g_allocationsLeft >= 0 &&
      g_allocationsLeft-- == 0) {
    g_armedThread = 0;
    g_failed = true;
    throw std::bad_alloc();
  }
  const DWORD spared = g_sparedThread.load();
  if (spared && GetCurrentThreadId() != spared && g_othersLeft.load() >= 0 &&
      g_othersLeft.fetch_sub(1) == 0) {
    g_othersFailed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using zh::nsis::StackEntry;

// A host stack over this program's own exports.
class Stack {
 public:
  ~Stack() {
    while (Pop()) {
    }
  }
  void Push(const std::wstring& text) {
    auto* e = static_cast<StackEntry*>(
        GlobalAlloc(GPTR, sizeof(StackEntry) + (text.size() + 1) * sizeof(wchar_t)));
    lstrcpyW(e->text, text.c_str());
    e->next = top_;
    top_ = e;
  }
  bool Pop(std::wstring* text = nullptr) {
    if (!top_) return false;
    StackEntry* e = top_;
    if (text) *text = e->text;
    top_ = e->next;
    GlobalFree(e);
    return true;
  }
  StackEntry** Top() { return &top_; }

 private:
  StackEntry* top_ = nullptr;
};

using Export = void(__cdecl*)(HWND, int, wchar_t*, StackEntry**, zh::nsis::ExtraParameters*);

Export Find(const char* name) {
  return reinterpret_cast<Export>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), name)));
}

int __stdcall IgnoreRegistration(HMODULE, zh::nsis::PluginCallback) { return 0; }

struct Call {
  const char* name;
  std::vector<std::wstring> args;       // top first
  std::vector<std::wstring> onFailure;  // left on the stack, top first
  std::function<void()> prepare = [] {};
  bool resultVaries = false;  // a handle value: only its count is compared
};

std::wstring Temp(const wchar_t* leaf) {
  wchar_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + leaf;
}

// Calls the export with the Nth allocation failing; true when the failure
// was reached. What the call left above `below` goes to `left`, top first.
bool CallFailing(const Call& c, long n, std::vector<std::wstring>& left) {
  Stack stack;
  stack.Push(L"below");
  for (auto it = c.args.rbegin(); it != c.args.rend(); ++it) stack.Push(*it);
  std::vector<wchar_t> variables(25 * 1024);
  zh::nsis::ExtraParameters extra{};
  extra.registerPluginCallback = &IgnoreRegistration;
  Export fn = Find(c.name);
  EXPECT_NE(fn, nullptr) << c.name;
  if (!fn) return false;
  g_failed = false;
  g_allocationsLeft = n;
  g_armedThread = GetCurrentThreadId();
  fn(nullptr, 1024, variables.data(), stack.Top(), &extra);  // must return
  g_armedThread = 0;
  left.clear();
  std::wstring text;
  while (stack.Pop(&text)) left.push_back(text);
  EXPECT_FALSE(left.empty()) << c.name << " took more than its arguments";
  if (!left.empty()) {
    EXPECT_EQ(left.back(), L"below") << c.name;
    left.pop_back();
  }
  return g_failed;
}

TEST(ExportGuard, AllocationFailureAnywhereGivesTheFailureResult) {
  const std::wstring file = Temp(L"zh_guard_md5.txt");
  std::ofstream(std::filesystem::path(file)) << "guard";
  const std::wstring tree = Temp(L"zh_guard_tree");
  auto makeTree = [tree] {
    CreateDirectoryW(tree.c_str(), nullptr);
    std::ofstream(std::filesystem::path(tree + L"\\a.txt")) << "a";
  };
  const std::wstring md5 = L"00000000000000000000000000000000";
  const std::vector<Call> calls = {
      {"SetCurrentInstallDir", {Temp(L"zh_guard_inst"), L"0"}, {}},
      {"SetCurrentInstallVersionDir", {Temp(L"zh_guard_inst\\1.0")}, {}},
      {"SetCurrentVersion", {L"1.0"}, {}},
      {"SetPreviousInstallDir", {Temp(L"zh_guard_old")}, {}},
      {"SetPreviousVersion", {L"0.9"}, {}},
      {"SetDevFlag", {L"not the flag text"}, {}},
      {"SetOverseasFlag", {}, {}},
      {"LogDebug", {L"guard debug line"}, {}},
      {"LogInfo", {L"guard info line"}, {}},
      {"LogError", {L"guard error line"}, {}},
      {"RemoveDirectoryRecursively", {tree, L""}, {}, makeTree},
      {"DeletePendingFile", {L""}, {}},
      {"CheckDiskFreeSpace", {L"C:\\", L"1"}, {L"0"}},
      {"MD5Check", {file, md5}, {L"1", file, md5, L""}},
      {"UpdatePinnedTaskbar", {}, {}},
      {"FindProcessByName", {L"zh_guard_none.exe"}, {L"0"}},
      {"FindZaraziProcess", {}, {L"0"}},
      {"KillProcessByName", {L"zh_guard_none.exe", L"0"}, {}},
      {"WaitForMultipleHandles", {L"zh_guard_m", L"zh_guard_e", L"0"}, {L"4"}},
      {"ZaraziCreateEvent", {L"zh_guard_event"}, {L"0"}, [] {}, true},
      {"ZaraziCreateMutex", {L"zh_guard_mutex", L"0"}, {L"0"}, [] {}, true},
      {"ShellExec", {Temp(L"zh_guard_none.exe"), L"", L"0"}, {L"0"}},
      {"ShellExecWait", {Temp(L"zh_guard_none.exe"), L""}, {L"-1"}},
      {"SetSendDataReportFlag", {L"0"}, {}},
      {"SetRidereEventName", {L"guard_event"}, {}},
      {"UpdateReportData", {L"guard_key", L"guard value"}, {}},
      {"SendDataReport", {}, {}},
      {"SendPluginDataReport", {}, {}},
      {"InitCmsReport", {L"a", L"b", L"c", L"d"}, {}},
      {"AssocFileWithZarazi", {L""}, {}},
      {"FWInit", {}, {}},
      {"FWAddApplication", {L"", L""}, {}},
      {"FWRemoveApplication", {L""}, {}},
      {"ChangeWindowsSize", {L"0", L"1", L"1"}, {}},
      {"ChangeEditToSuitableSize", {L"0", L"0"}, {}},
      {"StartInstall", {}, {}},
  };
  constexpr long kMostAllocations = 400;
  for (const Call& c : calls) {
    // The call's own result, with nothing failing.
    c.prepare();
    std::vector<std::wstring> normal;
    ASSERT_FALSE(CallFailing(c, -1, normal));
    long failures = 0, failureResults = 0;
    for (long n = 0; n < kMostAllocations; ++n) {
      c.prepare();
      std::vector<std::wstring> left;
      const bool failed = CallFailing(c, n, left);
      if (::testing::Test::HasFailure()) return;
      if (!failed) break;  // the call got through: every allocation was tried
      ++failures;
      // A failure the call absorbs (a log line lost) still gives its own
      // result; one that ends the call gives the failure result.
      if (left == c.onFailure) {
        ++failureResults;
        continue;
      }
      if (c.resultVaries)
        EXPECT_EQ(left.size(), normal.size()) << c.name << " with allocation " << n << " failing";
      else
        EXPECT_EQ(left, normal) << c.name << " with allocation " << n << " failing";
    }
    std::printf("%-28s %3ld allocations made to fail, %3ld gave the failure result\n", c.name,
                failures, failureResults);
  }
  DeleteFileW(file.c_str());
  RemoveDirectoryW((tree).c_str());
}

// The kinds the guard meets besides memory: a thread that cannot start, the
// database wrapper's and the JSON library's errors, anything not derived from
// std::exception. Each leaves the arguments gone and the failure result.
void ThrowFromBody(int kind) {
  switch (kind) {
    case 0:
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    case 1:
      throw std::runtime_error("database is locked");
    case 2:
      throw std::out_of_range("json key not found");
    default:
      throw 42;
  }
}

int g_kind = 0;
void ThrowingBody(HWND, int stringSize, wchar_t* variables, StackEntry** top,
                  zh::nsis::ExtraParameters* extra) {
  zh::nsis::Enter(stringSize, variables, top, extra, false);
  zh::nsis::PopArg();                // one argument taken, one left behind
  zh::nsis::PushString(L"partial");  // and a result half made
  ThrowFromBody(g_kind);
}

TEST(ExportGuard, EveryKindOfExceptionGivesTheFailureResult) {
  const zh::nsis::ExportContract* md5 = zh::nsis::FindContract("MD5Check");
  ASSERT_NE(md5, nullptr);
  for (g_kind = 0; g_kind < 4; ++g_kind) {
    Stack stack;
    stack.Push(L"below");
    stack.Push(L"expected digest");
    stack.Push(L"C:\\file.bin");
    std::vector<wchar_t> variables(1024);
    zh::nsis::CallGuarded(*md5, &ThrowingBody, nullptr, 1024, variables.data(), stack.Top(),
                          nullptr);
    std::vector<std::wstring> left;
    std::wstring text;
    while (stack.Pop(&text)) left.push_back(text);
    const std::vector<std::wstring> want = {L"1", L"C:\\file.bin", L"expected digest", L"",
                                            L"below"};
    EXPECT_EQ(left, want) << "kind " << g_kind;
  }
}

// A whole send cycle (threads, the database, JSON rows, the packet) inside
// the guard of SendDataReport, with the Nth allocation of the installer's
// thread failing: every call returns, and the cycle after it still delivers.
zh::ReportState* g_state = nullptr;
const zh::SendEnvironment* g_env = nullptr;
void SendBody(HWND, int stringSize, wchar_t* variables, StackEntry** top,
              zh::nsis::ExtraParameters* extra) {
  zh::nsis::Enter(stringSize, variables, top, extra, false);
  zh::InstallerContext context;
  context.currentVersion = L"3.8.0";
  zh::RunSendCycle(*g_state, zh::FieldSet::kGeneral, context, *g_env);
}

zh::SendEnvironment GuardEnvironment(const std::string& dataDir) {
  return {[dataDir] { return dataDir; },
          {[] { return int64_t(1700000000000); }, [] { return 10100000u; },
           [] { return std::string("WD-GUARD"); },
           [](const std::wstring&) { return std::optional<std::string>(); },
           [] { return std::string("00-1a-2b-3c-4d-5e"); }}};
}

// A collector, a report folder and the state the guarded sends read.
struct GuardedReporting {
  testing_collector::CollectorProcess service;
  testing_collector::TempDir dir;
  const std::string dataDir = dir.path() + "\\";
  zh::ReportState state;
  const zh::SendEnvironment env = GuardEnvironment(dataDir);
  GuardedReporting() {
    dovaze::SetCollectPortForTesting(service.port());
    state.enabled = true;
    g_state = &state;
    g_env = &env;
  }
  ~GuardedReporting() { dovaze::SetCollectPortForTesting(0); }
};

TEST(ExportGuard, SendCycleWithAllocationFailures) {
  GuardedReporting r;
  ASSERT_TRUE(r.service.ok());
  auto& [service, dir, dataDir, state, env] = r;
  state.eventName = "guard_send";
  const zh::nsis::ExportContract* send = zh::nsis::FindContract("SendDataReport");
  ASSERT_NE(send, nullptr);
  long reached = 0;
  for (long n = 0; n < 400; ++n) {
    Stack stack;
    stack.Push(L"below");
    std::vector<wchar_t> variables(1024);
    g_failed = false;
    g_allocationsLeft = n;
    g_armedThread = GetCurrentThreadId();
    zh::nsis::CallGuarded(*send, &SendBody, nullptr, 1024, variables.data(), stack.Top(), nullptr);
    g_armedThread = 0;
    std::wstring text;
    ASSERT_TRUE(stack.Pop(&text));
    EXPECT_EQ(text, L"below") << "allocation " << n;
    dovaze::Stop();  // a cycle cut short may have left the client running
    if (!g_failed) break;
    ++reached;
  }
  std::printf("send cycle: %ld failing allocations tried\n", reached);
  // The client still works: one more cycle, nothing failing, is delivered.
  state.eventName = "guard_after";
  Stack stack;
  std::vector<wchar_t> variables(1024);
  zh::nsis::CallGuarded(*send, &SendBody, nullptr, 1024, variables.data(), stack.Top(), nullptr);
  bool delivered = false;
  for (const auto& e : service.Events()) delivered |= e.event_code == "guard_after";
  EXPECT_TRUE(delivered);
}

}  // namespace

namespace {

enum class Failing { kNone, kInstaller, kOthers };

// One SendDataReport under its guard, with the Nth allocation of the
// installer's thread or of the other threads failing during the call; true
// when the stack is as it was.
bool GuardedSend(Failing failing = Failing::kNone, long n = -1) {
  Stack stack;
  stack.Push(L"below");
  std::vector<wchar_t> variables(1024);
  const zh::nsis::ExportContract* send = zh::nsis::FindContract("SendDataReport");
  g_failed = false;
  g_othersFailed = false;
  if (failing == Failing::kInstaller) {
    g_allocationsLeft = n;
    g_armedThread = GetCurrentThreadId();
  } else if (failing == Failing::kOthers) {
    g_othersLeft = n;
    g_sparedThread = GetCurrentThreadId();
  }
  zh::nsis::CallGuarded(*send, &SendBody, nullptr, 1024, variables.data(), stack.Top(), nullptr);
  g_armedThread = 0;
  g_sparedThread = 0;
  g_othersLeft = -1;
  std::wstring text;
  return stack.Pop(&text) && text == L"below" && !stack.Pop();
}

bool DeliveredOrStored(const testing_collector::CollectorProcess& service,
                       const std::string& dataDir, const std::string& code) {
  for (const auto& e : service.Events())
    if (e.event_code == code) return true;
  return report_testing::Scalar(
             dataDir, "SELECT COUNT(*) FROM dovaze_events WHERE event_code='" + code + "'") > 0;
}

// The report client's own threads meet the failure: the Nth allocation of
// any thread but the installer's (the worker with the store and its file
// layer, the upload threads, the log writer) fails during one cycle, with
// the store kept open from the cycle before or (reopening) closed after
// each. Every call returns, no thread ends the program, and every event is
// delivered or stored once the client has run again.
class ReportThreadsFailing : public ::testing::TestWithParam<bool> {};

TEST_P(ReportThreadsFailing, EveryCallReturnsAndNoEventIsLost) {
  const bool reopening = GetParam();
  GuardedReporting r;
  ASSERT_TRUE(r.service.ok());
  auto& [service, dir, dataDir, state, env] = r;
  // From a process with no report threads, as an installer's first send.
  dovaze::TransportMgr::Instance().EndThreads();
  std::vector<std::string> sent;
  long reached = 0;
  for (long n = 0; n < 1500; ++n) {
    if (reopening) dovaze::CloseStore();
    state.eventName = "threads_" + std::to_string(n);
    sent.push_back(state.eventName);
    EXPECT_TRUE(GuardedSend(Failing::kOthers, n)) << "allocation " << n;
    if (!g_othersFailed) break;
    ++reached;
  }
  std::printf("report threads%s: %ld failing allocations tried\n",
              reopening ? ", store opened each time" : "", reached);
  state.eventName = "threads_after";
  sent.push_back(state.eventName);
  EXPECT_TRUE(GuardedSend());
  for (const auto& code : sent) EXPECT_TRUE(DeliveredOrStored(service, dataDir, code)) << code;
}

INSTANTIATE_TEST_SUITE_P(ExportGuard, ReportThreadsFailing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Reopening" : "Resuming"; });

// A cycle whose installer-side allocation fails anywhere (from a process with
// no report threads: the worker's start among them), then the cycle right
// after it: that event is delivered or stored when its call returns.
TEST(ExportGuard, CycleAfterAFailedOneKeepsItsEvent) {
  GuardedReporting r;
  ASSERT_TRUE(r.service.ok());
  auto& [service, dir, dataDir, state, env] = r;
  long reached = 0;
  for (long n = 0; n < 400; ++n) {
    dovaze::TransportMgr::Instance().EndThreads();
    state.eventName = "failing_" + std::to_string(n);
    EXPECT_TRUE(GuardedSend(Failing::kInstaller, n)) << "allocation " << n;
    if (!g_failed) break;
    ++reached;
    state.eventName = "next_" + std::to_string(n);
    EXPECT_TRUE(GuardedSend());
    EXPECT_TRUE(DeliveredOrStored(service, dataDir, state.eventName))
        << "the cycle after allocation " << n << " failed";
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("cycle after a failed one: %ld failing allocations tried\n", reached);
}

}  // namespace

namespace {

// The installer log's echo writes the batches due within a call from a thread
// of its own. An allocation failing there neither ends the program nor costs
// a line: every line reaches standard output once, in order.
TEST(EchoWriterFailing, EveryLineStillReachesStandardOutput) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path path =
      std::wstring(temp) + L"zh_echo_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  std::fflush(stdout);
  const int saved = _dup(_fileno(stdout));
  const int file =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(saved, 0);
  ASSERT_GE(file, 0);
  _dup2(file, _fileno(stdout));
  _close(file);
  auto& sink = zh::log::Sink::Instance();
  sink.ResetForTest();
  // Every line finds the batch before it due: each goes to the writer.
  std::atomic<uint64_t> ticks{0};
  sink.SetTicks([&ticks] { return ticks.fetch_add(zh::log::kEchoBatchAgeMs); });
  std::string want;
  bool failed = false;
  for (long n = 0; n < 12; ++n) {
    g_othersFailed = false;
    g_othersLeft = n;
    g_sparedThread = GetCurrentThreadId();
    for (int i = 0; i < 4; ++i) {
      const std::string line = "line " + std::to_string(n) + "." + std::to_string(i) + "\n";
      want += line;
      sink.Write(line, zh::log::kInfo);
    }
    sink.FlushEcho();  // as a call's end: the writer is joined
    g_sparedThread = 0;
    g_othersLeft = -1;
    failed |= g_othersFailed.load();
  }
  sink.SetTicks(nullptr);
  sink.ResetForTest();
  std::fflush(stdout);
  _dup2(saved, _fileno(stdout));
  _close(saved);
  std::ifstream in(path, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(path);
  EXPECT_TRUE(failed);
  std::string wantCrLf;
  for (char c : want) {
    if (c == '\n') wantCrLf += '\r';
    wantCrLf += c;
  }
  EXPECT_EQ(got, wantCrLf);
}

}  // namespace
