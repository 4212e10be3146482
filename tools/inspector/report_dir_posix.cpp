#include <cstdlib>
#include <string>

#include "report_dir.h"

namespace inspector {

// On Linux the installers run under Wine: the folder of the Wine user in
// $WINEPREFIX (default ~/.wine).
std::string DefaultReportDir() {
  const char* prefix = std::getenv("WINEPREFIX");
  const char* home = std::getenv("HOME");
  const char* user = std::getenv("USER");
  std::string base = prefix && *prefix ? prefix : std::string(home ? home : ".") + "/.wine";
  return base + "/drive_c/users/" + (user && *user ? user : "root") +
         "/AppData/Roaming/Ruzavor/ZaraziPrivate/Global/Upgrade/";
}

}  // namespace inspector
