/*
 * Makes one upload attempt through the request's own uploader and reduces it to three outcomes.
 * The transfer decides first whether the service was reached, and only a completed transfer has
 * its answer judged by ParseResponse. Each step logs the same request fields under a different
 * tag.
 */
#include "report/upload/request_upload.h"

#include "report/client_log/log.h"
#include "report/wire/client_packet.h"

namespace dovaze {

namespace {

std::string ParamOrEmpty(const EventParams& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

}  // namespace

std::string RequestLogText(const char* tag, const DovazeRequest& request) {
  return std::string(tag) + ", event_code=" + request.event_code +
         ", log_id=" + ParamOrEmpty(request.params, "log_id") +
         ", event_time=" + ParamOrEmpty(request.params, "event_time") +
         ", report_count=" + std::to_string(unsigned(request.report_count));
}

void LogRequest(const char* tag, const DovazeRequest& request) {
  LOG_INFO("LogRequest") << RequestLogText(tag, request);
}

bool ParseResponse(const DovazeRequest& request, const Bytes& response) {
  if (response.empty()) {
    LogRequest("Reponse_Empty_As_Success", request);
    return true;
  }
  int result_code = -1;
  if (!ReadResultCode(response, result_code)) {
    LogRequest("Reponse_Parse_Failed_As_Success", request);
    return true;
  }
  // Any decoded code other than -1 counts as delivered, so 0 and 5 both do.
  return result_code != -1;
}

AttemptOutcome UploadRequest(DovazeRequest& request, const std::string& host, int port,
                             const UploadLimits& limits) {
  // Counted before the upload, so failed attempts count too and the log lines below show the new
  // number.
  ++request.report_count;
  LogRequest("Run_Request", request);
  Bytes response;
  UploadReport report;
  if (!request.uploader->Upload(host, port, request.content, response, limits, &report)) {
    LogRequest("DoRequest_Failed", request);
    // A send or receive that fails after the connection was made is kFailed; kUnreachable is kept
    // for attempts that never connected.
    return report.connected ? AttemptOutcome::kFailed : AttemptOutcome::kUnreachable;
  }
  return ParseResponse(request, response) ? AttemptOutcome::kDelivered : AttemptOutcome::kFailed;
}

}  // namespace dovaze
