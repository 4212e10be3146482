#include "report/upload/request_upload.h"

#include <gtest/gtest.h>

#include "report/service/service_side.h"

namespace {

using dovaze::DovazeRequest;

// Only -1 is a refusal. The local service answers 0 or -1, but any other code
// the real one may send means it took the event: read as a refusal, it would
// be sent again, and every such event would come twice.
TEST(RequestUpload, AnyResultCodeButMinusOneIsDelivered) {
  auto request = DovazeRequest::Create("answer_test", "", {{"log_id", "R-1"}});
  for (int code = -128; code <= 127; ++code) {
    std::string frame;
    ASSERT_TRUE(dovaze::BuildResponseFrame(static_cast<int8_t>(code), frame)) << code;
    EXPECT_EQ(dovaze::ParseResponse(*request, frame), code != -1) << code;
  }
}

// The service closed without an answer, or answered with bytes that do not
// decode: it had the event, so sending it again would duplicate it.
TEST(RequestUpload, EmptyOrUndecodableAnswerIsDelivered) {
  auto request = DovazeRequest::Create("answer_test", "", {{"log_id", "R-2"}});
  std::string refused;
  ASSERT_TRUE(dovaze::BuildResponseFrame(-1, refused));
  const std::string cases[] = {"", std::string("\x00\x09garbage!\r\n", 11),
                               refused.substr(0, refused.size() / 2)};
  for (const auto& answer : cases)
    EXPECT_TRUE(dovaze::ParseResponse(*request, answer)) << answer.size();
}

}  // namespace
