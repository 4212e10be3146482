/*
 * Drives the reporting client from its parameter map to its database on disk. The common
 * parameters set first are merged into each built event; InitSDK, Report, Stop and
 * FinishBackground then run against a local collector process, and the files are read afterwards.
 * The common parameters and the stored configuration outlive a single call, so the cases set the
 * values they rely on.
 */
#include "report/client/dovaze_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "build_settings.h"
#include "collector_fixture.h"
#include "report/records/stored_config.h"
#include "report/transport/transport_mgr.h"
#include "report/upload/uploader.h"
#include "report_client_testing.h"

namespace {

using testing_collector::CollectorProcess;
using testing_collector::TempDir;

TEST(FacadeParams, BuiltMapOverridesAndCounts) {
  // Common parameters win over the event's own, so shared ends as common; E9 alone is not UTF-8,
  // so both ansi and mine must come out converted.
  dovaze::SetCommonParams({{"A3", "dev"}, {"shared", "common"}, {"ansi", "caf\xE9"}});
  dovaze::EventParams caller = {{"event_code", "caller"},
                                {"seq", "99"},
                                {"shared", "event"},
                                {"mine", "caf\xE9"},
                                {"report_count", "5"}};
  // The caller's event_code, seq and report_count give way to built ones: had seq stayed 99 in
  // both maps, the step of one checked below would be 0.
  auto first = dovaze::BuildEventParams("real_code", caller, 1234);
  auto second = dovaze::BuildEventParams("real_code", caller, 1235);
  EXPECT_EQ(first.at("event_code"), "real_code");
  EXPECT_EQ(first.at("shared"), "common");
  EXPECT_EQ(first.at("mine"), "caf\xC3\xA9");
  EXPECT_EQ(first.at("ansi"), "caf\xC3\xA9");
  EXPECT_EQ(first.at("event_time"), "1234");
  EXPECT_EQ(first.at("log_version"), "1.1.1.7");
  EXPECT_EQ(first.at("report_count"), "0");
  EXPECT_EQ(second.at("report_count"), "0");
  EXPECT_EQ(std::stoull(second.at("seq")), std::stoull(first.at("seq")) + 1);
  EXPECT_EQ(first.at("log_id").size(), 36u);
  EXPECT_NE(first.at("log_id"), second.at("log_id"));
}

TEST(FacadeParams, DeviceIdWhenNotGiven) {
  dovaze::SetCommonParams({{"A3", "given"}});
  EXPECT_EQ(dovaze::CommonParams().at("A3"), "given");
  // Without A3 in the new set the device id takes its place, and the earlier value given does not
  // survive.
  dovaze::SetCommonParams({{"other", "1"}});
  const std::string& id = dovaze::CommonParams().at("A3");
  ASSERT_EQ(id.size(), 32u);
  for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
  // Small bytes keep their leading zero, 0x0a giving 0a, so 16 bytes make 32 digits.
  unsigned char bytes[16] = {0x00, 0x01, 0x0a, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  EXPECT_EQ(dovaze::DeviceIdText(bytes), "00010aff000000000000000000000010");
}

TEST(FacadeConfig, DefaultsAndDebugKeyNamesTheDatabase) {
  dovaze::DovazeConfig defaults;
  EXPECT_TRUE(defaults.app_key.empty() && defaults.extra_text_1.empty() &&
              defaults.extra_text_2.empty() && defaults.extra_text_3.empty() &&
              defaults.data_dir.empty());
  EXPECT_EQ(defaults.transport_type, 1);
  EXPECT_FALSE(defaults.debug);
  EXPECT_EQ(defaults.stop_wait_ms, 1000);

  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  TempDir dir;
  auto config = report_testing::Config(dir.path(), 200);
  // InitSDK puts the debug key in place of the configured one, and the database is named after it,
  // so no file may appear under the usual name.
  config.debug = true;
  dovaze::SetCollectPortForTesting(service.port());
  dovaze::InitSDK(config);
  EXPECT_EQ(dovaze::StoredConfig().app_key, zh::settings::kDebugAppKey);
  dovaze::Stop();
  dovaze::FinishBackground();
  EXPECT_TRUE(std::filesystem::exists(
      dovaze::JoinPath(dir.path(), dovaze::DatabaseFileName(zh::settings::kDebugAppKey))));
  EXPECT_FALSE(std::filesystem::exists(report_testing::DbPath(dir.path())));
}

TEST(FacadeReport, HttpTransportFailsEveryUploadAndKeepsTheRow) {
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  TempDir dir;
  auto config = report_testing::Config(dir.path(), 300);
  // Type 2 is the HTTP transport: the upload fails, so nothing reaches the collector and the row
  // stays in the database.
  config.transport_type = 2;
  dovaze::SetCollectPortForTesting(service.port());
  dovaze::InitSDK(config);
  dovaze::SetCommonParams({{"A3", "x"}});
  dovaze::Report("over_http", {}, 0);
  dovaze::Stop();
  dovaze::FinishBackground();
  EXPECT_TRUE(service.Events().empty());
  EXPECT_EQ(report_testing::RowCount(dir.path()), 1);
  // A request and its stored twin carry the same fields.
  dovaze::StoredConfig().transport_type = 1;
  // A second store opened on the same folder, after the client has finished, shows that the event
  // can be loaded again from disk.
  dovaze::RequestStorage store;
  ASSERT_TRUE(store.Init(dir.path(), dovaze::StoredConfig()));
  auto loaded = store.LoadPendingRequests(10);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->event_code, "over_http");
  EXPECT_EQ(loaded[0]->params.at("event_code"), "over_http");
}

}  // namespace

namespace {

// The send cycle's pause is the rule's: never shorter than asked, whatever
// the sleep of the system rounds to (the lower bound holds on any load).
TEST(FacadePause, NeverShorterThanAsked) {
  using Clock = std::chrono::steady_clock;
  for (int ms : {0, 1, 2, 5, 10}) {
    for (int round = 0; round < 20; ++round) {
      // Taken before the call, so the measured time covers the whole pause; load can only lengthen
      // it.
      const auto start = Clock::now();
      dovaze::PauseAtLeast(std::chrono::milliseconds(ms));
      const auto took = Clock::now() - start;
      ASSERT_GE(took, std::chrono::milliseconds(ms)) << ms << " ms, round " << round;
    }
  }
}

}  // namespace
