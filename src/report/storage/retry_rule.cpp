#include "report/storage/retry_rule.h"

#include "report/storage/request_storage.h"

namespace dovaze {

namespace {
// The pause after the last failure: (attempts - immediate attempts + 1)^2
// seconds, which the elapsed time must exceed.
int64_t Pause(int64_t report_count) {
  int64_t base = report_count - kImmediateAttempts + 1;
  return base * base;
}
}  // namespace

bool EligibleAt(int64_t report_count, int64_t last_failed, int64_t now) {
  return report_count < kAttemptsBeforeBackoff || now - last_failed > Pause(report_count);
}

int64_t EligibleFrom(int64_t report_count, int64_t last_failed) {
  if (report_count < kAttemptsBeforeBackoff) return last_failed;
  return last_failed + Pause(report_count) + 1;
}

}  // namespace dovaze
