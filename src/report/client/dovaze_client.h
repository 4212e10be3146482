#pragma once
// The report client's entry: configuration, common parameters, single events.
// One process-wide state; every call runs on the installer's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report/base/utf8.h"
#include "report/base/uuid.h"
#include "report/client/event_size.h"
#include "report/records/records.h"

namespace dovaze {

// meanwhile runs on the caller's thread while the store is set up: work the
// caller has to do before SetCommonParams anyway. Returns without waiting for
// the set-up, which goes on while the caller reports; Stop waits for it.
void InitSDK(const DovazeConfig& config, const std::function<void()>& meanwhile = {});
// Computes the device id SetCommonParams adds when its fields lack "A3",
// so that it is ready by then (a meanwhile of InitSDK).
void PrepareDeviceId();
void SetCommonParams(const EventParams& fields);
// What Report did with an event, for the caller's own log.
struct ReportOutcome {
  // Handed to the transport, which stores and sends it.
  bool queued = false;
  // Not queued because a later send could not carry it (sizing.fits false).
  bool too_large = false;
  EventSizing sizing;
  // Parameters the packet leaves out (too long a key or value).
  std::vector<ParamSize> left_out;
};

// Builds and queues one event. An event that a later send could not carry
// (the longest attempt count and time it can get would pass the frame
// limit) is refused here, never stored.
ReportOutcome Report(const std::string& event_code, const EventParams& params, int32_t priority);
// The send cycle's pause between Report and Stop: never shorter than span,
// and not a millisecond longer as a plain sleep often is (under Wine a 10 ms
// sleep lasts 10.2 to 11 ms, paid by the installer's thread on each call).
void PauseAtLeast(std::chrono::milliseconds span);
// Ends the run started by InitSDK; undelivered events stay in the store.
void Stop();
// Stored rows go on being delivered after Stop, until its wait ends or the
// next InitSDK: this waits for that delivery to end by itself, and for the
// uploads it left going.
void FinishBackground();
// Closes the store the last run left open for the next one, so that its
// folder can be removed; the next InitSDK opens it again.
void CloseStore();
// The process is ending without the host's unload message and the system
// has already ended every other thread: nothing may wait for them now.
void AbandonThreads();
// The host is about to unload the library: ends any run, lets the stored rows
// of the last one go on being sent until its stop wait ends or none is left,
// lets the client log write its end line and join its writer, and gives back
// the module reference that kept the library loaded while those threads ran.
void Shutdown();

// The full parameter map of one event.
EventParams BuildEventParams(const std::string& event_code, const EventParams& params,
                             int64_t event_time);

// The common parameters as SetCommonParams left them.
const EventParams& CommonParams();

// 16 bytes as 32 lower-case hex digits.
std::string DeviceIdText(const unsigned char (&id)[16]);

}  // namespace dovaze
