/*
 * Withdraws the restart-time file operations whose source or destination contains a given
 * fragment. The list is read from the registry, pruned in memory and written back whole, and only
 * if a pair was dropped. Failures are logged, not returned.
 */
#include "files/removal_pending_win.h"

#include <windows.h>

#include <vector>

#include "files/multi_string.h"
#include "installer/installer_log.h"

namespace zh {
namespace {

// HKLM\SYSTEM is never redirected: a 32-bit installer on a 64-bit host reads
// and writes the very list the 64-bit system carries out, so no view is named.
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";
constexpr char kFunction[] = "DeletePendingFile";

}  // namespace

void DeletePendingOperations(const std::wstring& fragment) {
  if (!MeaningfulFragment(fragment)) {
    ZH_LOG_AS(log::kError, kFunction) << "path fragment too short, nothing withdrawn: " << fragment;
    return;
  }
  DWORD bytes = 0;
  LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue,
                                RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &bytes);
  // The size query gives bytes; the spare unit keeps the buffer non-empty even at 0.
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1);
  if (status == ERROR_SUCCESS)
    status = RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, RRF_RT_REG_MULTI_SZ,
                          nullptr, data.data(), &bytes);
  // Also reached when the value is absent or outgrew the buffer between the two calls.
  if (status != ERROR_SUCCESS) {
    ZH_LOG_AS(log::kError, kFunction)
        << "RegGetValue PendingFileRenameOperations failed, error: " << int32_t(status);
    return;
  }
  auto pruned = PruneRenamePairs(std::wstring_view(data.data(), bytes / sizeof(wchar_t)), fragment);
  if (!pruned) return;
  // The size counts the terminators FormatRenamePairs stored: with every pair dropped, one unit, 2
  // bytes, is written.
  status = RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, REG_MULTI_SZ,
                           pruned->data(), DWORD(pruned->size() * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) {
    ZH_LOG_AS(log::kError, kFunction)
        << "RegSetKeyValue PendingFileRenameOperations failed, error: " << int32_t(status);
  }
}

}  // namespace zh
