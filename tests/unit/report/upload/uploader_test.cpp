/*
 * Uploads one framed request through a real socket to a collector process started with a chosen
 * fault, then judges three things separately: whether Upload succeeded, whether bytes came back,
 * and what result code they decode to. An upload can succeed with no answer at all, so none of the
 * three stands for another. Further tests cover the time limits before and after Stop, the inputs
 * that fail without printing, and the choice of uploader by transport type.
 */
#include "report/upload/uploader.h"

#include <gtest/gtest.h>

#include "collector_fixture.h"
#include "report/upload/socket.h"
#include "report/wire/dovaze_wire.h"

namespace {

using testing_collector::CollectorProcess;

const dovaze::UploadLimits kLimits = dovaze::LimitsFor(true);

// EXPECT_TRUE rather than ASSERT_TRUE, since a fatal assertion can't be used in a function that
// returns a value; after a failure the content is still returned.
std::string Frame() {
  std::string content;
  dovaze::RequestFields fields{"0ZRZ1DEV2APP3KEY", "", ""};
  EXPECT_TRUE(dovaze::MakeDovazeRequest("upload_test", {{"log_id", "U-1"}}, content, fields));
  return content;
}

struct Outcome {
  bool ok;
  std::string response;
};

// The socket scope is declared before the uploader and so is destroyed after it. Passing false for
// running selects the shorter limits.
Outcome UploadTo(int port, bool running = true) {
  dovaze::SocketLibraryScope sockets;
  dovaze::TcpUploader uploader;
  Outcome out;
  out.ok = uploader.Upload("127.0.0.1", port, Frame(), out.response, dovaze::LimitsFor(running));
  return out;
}

TEST(Uploader, ServiceOutcomes) {
  struct Case {
    std::vector<std::string> args;
    int ok;         // 1 true, 0 false, -1 either
    bool answered;  // some bytes came back
    int result;     // result code when it decodes, else 99
  } cases[] = {
      {{}, true, true, 0},
      {{"--fault", "refuse"}, true, true, -1},
      {{"--fault", "close"}, true, false, 99},
      {{"--fault", "garbage"}, true, true, 99},
      // A reset is an error natively; Wine at times reports it as an orderly
      // close, so only "nothing came back and nothing was recorded" holds.
      {{"--fault", "drop"}, -1, false, 99},
      {{"--no-listen"}, false, false, 99},
  };
  for (const auto& c : cases) {
    CollectorProcess service(c.args);
    ASSERT_TRUE(service.ok());
    Outcome out = UploadTo(service.port());
    // The last argument names the case: "--fault", "drop" gives "drop", and the drop check below
    // depends on that spelling.
    std::string name = c.args.empty() ? "plain" : c.args.back();
    if (c.ok >= 0) {
      EXPECT_EQ(out.ok, c.ok == 1) << name;
    }
    if (name == "drop") {
      EXPECT_TRUE(service.Events().empty());
    }
    EXPECT_EQ(!out.response.empty(), c.answered) << name;
    // The return value is ignored on purpose: an answer that is empty or doesn't decode leaves the
    // 99 in place, which is what the table expects for it.
    int32_t code = 99;
    dovaze::ParseDovazeResponse(out.response, code);
    EXPECT_EQ(code, c.result) << name;
  }
}

TEST(Uploader, ServiceThatKeepsTheConnectionOpenFailsAfterTimeout) {
  CollectorProcess service({"--fault", "hang", "--hang-ms", "3000"});
  ASSERT_TRUE(service.ok());
  testing::internal::CaptureStdout();
  // The 500 ms receive wait runs out well before the 3000 ms given to the service.
  Outcome out = UploadTo(service.port(), false);  // short time-outs once Stop began
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(out.ok);
  // rfind from position 0 matches only at the start, so this is a prefix test that leaves the
  // error number open.
  EXPECT_EQ(printed.rfind("recv failed with error: ", 0), 0u) << printed;
  // The event was recorded although the upload failed: a time-out doesn't prove that the service
  // missed the request.
  EXPECT_EQ(service.Events().size(), 1u);
}

TEST(Uploader, UnresolvableHostAndEmptyPayloadFailSilently) {
  dovaze::SocketLibraryScope sockets;
  dovaze::TcpUploader uploader;
  std::string response;
  testing::internal::CaptureStdout();
  // Port 9 (discard): even a resolver that answers for any name reaches no
  // service of ours.
  EXPECT_FALSE(uploader.Upload("no-such-host.invalid", 9, Frame(), response, kLimits));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  // A service is listening here, so the failure comes from the empty payload and not from the
  // connection.
  EXPECT_FALSE(uploader.Upload("127.0.0.1", service.port(), "", response, kLimits));
  EXPECT_TRUE(response.empty());
}

TEST(Uploader, KindFollowsTransportTypeAndHttpNeverConnects) {
  EXPECT_NE(dynamic_cast<dovaze::TcpUploader*>(dovaze::MakeUploader(1).get()), nullptr);
  for (int type : {0, 2, -1})
    EXPECT_NE(dynamic_cast<dovaze::HttpUploader*>(dovaze::MakeUploader(type).get()), nullptr);
  // Again a live service, so that the false result can't be put down to a refused connection.
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  std::string response;
  EXPECT_FALSE(
      dovaze::MakeUploader(2)->Upload("127.0.0.1", service.port(), Frame(), response, kLimits));
  EXPECT_TRUE(service.Events().empty());
}

TEST(Uploader, TimeoutsShortenOnceStopBegan) {
  EXPECT_EQ(dovaze::LimitsFor(true).connect_wait_ms, 3000);
  EXPECT_EQ(dovaze::LimitsFor(true).receive_timeout_ms, 3000);
  EXPECT_EQ(dovaze::LimitsFor(false).connect_wait_ms, 500);
  EXPECT_EQ(dovaze::LimitsFor(false).receive_timeout_ms, 500);
}

}  // namespace
