#pragma once
// One upload attempt of one request, as a pool thread makes it: the transport
// only schedules these and settles their outcome.
#include <string>

#include "report/records/records.h"
#include "report/upload/uploader.h"

namespace dovaze {

// The Info line written about a request at each step of its life.
std::string RequestLogText(const char* tag, const DovazeRequest& request);
void LogRequest(const char* tag, const DovazeRequest& request);

// Whether a received answer counts as delivered: an empty answer or one that
// does not decode does; a refusal (result code -1) does not.
bool ParseResponse(const DovazeRequest& request, const Bytes& response);

enum class AttemptOutcome {
  kDelivered,
  kFailed,       // the service was reached but the attempt failed or was refused
  kUnreachable,  // no connection to the service could be made
};

// Counts the attempt in report_count, uploads the request's content and
// decodes the answer; logs each step.
AttemptOutcome UploadRequest(DovazeRequest& request, const std::string& host, int port,
                             const UploadLimits& limits);

}  // namespace dovaze
