#pragma once
// Where the report client keeps its database and log.
#include <string>
#include <string_view>

namespace zh {

// Each non-empty part gets a trailing backslash unless it already ends in a
// separator; empty when either part is empty.
std::wstring JoinReportPath(std::wstring_view first, std::wstring_view second);

// <appData>\Ruzavor\ZaraziPrivate\Global\Upgrade\ ; empty when the
// application-data folder is unknown, so nothing lands at a drive's root.
std::wstring ReportDirectory(std::wstring_view appData);

// The signed-in user's roaming application-data folder, else the installer's
// own user's; empty when neither resolves (Windows build only).
std::wstring ReportAppDataFolder();

// The report directory of this machine's signed-in user, created with its
// parents, as UTF-8; empty when the application-data folder is unknown
// (Windows build only).
std::string PrepareReportDirectory();

}  // namespace zh
