/*
 * Builds the report folder's path as text only; nothing is looked up or created on disk.
 */
#include "reporting/report_dir.h"

namespace zh {

namespace {
// `s` must not be empty, since back() needs a character; JoinReportPath checks both parts first.
bool EndsInSeparator(std::wstring_view s) { return s.back() == L'\\' || s.back() == L'/'; }
}  // namespace

std::wstring JoinReportPath(std::wstring_view first, std::wstring_view second) {
  if (first.empty() || second.empty()) return {};
  std::wstring out(first);
  if (!EndsInSeparator(first)) out += L'\\';
  out += second;
  if (!EndsInSeparator(second)) out += L'\\';
  return out;
}

std::wstring ReportDirectory(std::wstring_view appData) {
  if (appData.empty()) return {};
  return JoinReportPath(std::wstring(appData) + L"\\Ruzavor\\ZaraziPrivate\\", L"Global\\Upgrade");
}

}  // namespace zh
