// One send cycle of the plug-in side against the local collection service.
#include <gtest/gtest.h>

#include <stdexcept>

#include "collector_fixture.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"
#include "report_client_testing.h"
#include "reporting/report_fields.h"

namespace {

using testing_collector::CollectorProcess;
using testing_collector::TempDir;

// Each test gets its own collector and scratch directory. SetUp points the client at that
// collector's port, so an event sent by RunSendCycle can be read back through service.Events().
class SendCycle : public ::testing::Test {
 protected:
  // The initialisers are positional: clock, OS version, disk serial, companion text, MAC. An entry
  // moved to another place would feed the wrong field or fail to compile.
  static zh::FieldSources Sources() {
    return {[] { return int64_t(1700000000000); }, [] { return 10100000u; },
            [] { return std::string("WD-1"); },
            [](const std::wstring&) { return std::optional<std::string>(); },
            [] { return std::string("00-1a-2b-3c-4d-5e"); }};
  }
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no cycle runs against a
    // collector that did not start.
    ASSERT_TRUE(service.ok());
    dovaze::SetCollectPortForTesting(service.port());
  }
  // The port is kept outside the fixture and would outlast it; without the reset a later test
  // would still aim at a collector that is gone.
  void TearDown() override { dovaze::SetCollectPortForTesting(0); }

  CollectorProcess service;
  TempDir dir;
};

TEST_F(SendCycle, DeliversTheFieldsAndTheScriptsParameters) {
  zh::ReportState state;
  state.enabled = true;
  // os_ver is also written by the plugin set, so this pair shows which side wins, while step comes
  // from the script alone.
  state.params = {{"step", "copy"}, {"os_ver", "from the script"}};
  zh::InstallerContext ctx;
  ctx.currentVersion = L"3.8.0";
  ctx.overseasFlag = true;
  const std::string dataDir = dir.path() + "/";
  zh::SendEnvironment env{[&] { return dataDir; }, Sources()};
  zh::RunSendCycle(state, zh::FieldSet::kPlugin, ctx, env);

  EXPECT_EQ(state.eventName, "install_pkg_win_private_cloud");
  const auto events = service.Events();
  ASSERT_EQ(events.size(), 1u);
  const auto& p = events[0].params;
  EXPECT_EQ(events[0].event_code, "install_pkg_win_private_cloud");
  EXPECT_EQ(p.at("target_version"), "3.8.0");
  EXPECT_EQ(p.at("is_overseas"), "1");
  EXPECT_EQ(p.at("os_ver"), "10100000");  // the field set wins over the script
  EXPECT_EQ(p.at("step"), "copy");
  EXPECT_EQ(p.at("report_count"), "0");
  EXPECT_EQ(p.at("A3").size(), 32u);
  EXPECT_EQ(report_testing::RowCount(dir.path()), 0);
}

TEST_F(SendCycle, NoDirectoryNoSend) {
  zh::ReportState state;
  state.enabled = true;
  int factsRead = 0;
  zh::FieldSources sources = Sources();
  sources.osVersion = [&] {
    ++factsRead;
    return 10100000u;
  };
  zh::SendEnvironment env{[] { return std::string(); }, sources};
  for (auto set : {zh::FieldSet::kGeneral, zh::FieldSet::kPlugin})
    zh::RunSendCycle(state, set, zh::InstallerContext{}, env);
  EXPECT_EQ(factsRead, 0);
  EXPECT_TRUE(service.Events().empty());
}

// A cycle that fails after the report client started (a field source, the
// device id or the event failing) still ends its run: the next cycle writes
// the configuration the run's threads read, and its event must not go into
// a run left behind.
TEST_F(SendCycle, ACycleThatFailsEndsItsRun) {
  zh::ReportState state;
  state.enabled = true;
  state.eventName = "after_failure";
  const std::string dataDir = dir.path() + "/";
  zh::FieldSources failing = Sources();
  // The general set reads the serial for device_id, so this throw leaves RunSendCycle part way
  // through.
  failing.diskSerial = []() -> std::string { throw std::runtime_error("no serial"); };
  zh::SendEnvironment bad{[&] { return dataDir; }, failing};
  zh::SendEnvironment good{[&] { return dataDir; }, Sources()};
  // Failure and success alternate, so from the second round on the failure also follows a
  // completed send.
  for (int round = 0; round < 3; ++round) {
    EXPECT_THROW(zh::RunSendCycle(state, zh::FieldSet::kGeneral, zh::InstallerContext{}, bad),
                 std::runtime_error);
    EXPECT_FALSE(dovaze::TransportMgr::Instance().IsRunning()) << "round " << round;
    zh::RunSendCycle(state, zh::FieldSet::kGeneral, zh::InstallerContext{}, good);
  }
  size_t delivered = 0;
  for (const auto& e : service.Events()) delivered += e.event_code == "after_failure";
  // Three rounds with one good cycle each give 3; an event delivered by a failed cycle would push
  // the sum higher.
  EXPECT_EQ(delivered, 3u);
  EXPECT_EQ(report_testing::RowCount(dir.path()), 0);
}

}  // namespace
