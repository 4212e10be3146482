/*
 * Runs the work on a detached standard thread, turning a failed start into false.
 */
#include <system_error>
#include <thread>

#include "report/upload/lookup_thread.h"

namespace dovaze {

bool StartDetachedThread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace dovaze
