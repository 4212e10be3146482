// Linux equivalents of the Windows hardware queries: interface addresses and
// disk identity from sysfs.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/device/device_facts.h"

namespace ZUZedOZ {

namespace fs = std::filesystem;

namespace {

// A file that is missing or unreadable gives an empty string, which callers treat as an absent
// fact.
std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) line.pop_back();
  return line;
}

// Directory order is unspecified, so sorting makes the choice of adapter and disk repeatable. A
// directory that cannot be opened gives an empty list.
std::vector<std::string> SortedEntries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool ParseMac(const std::string& text, uint8_t (&out)[6]) {
  unsigned v[6];
  // All six groups must parse; otherwise out is left untouched and the caller skips the interface.
  if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
    return false;
  for (int i = 0; i < 6; ++i) out[i] = uint8_t(v[i]);
  return true;
}

std::string AdapterAddress() {
  const fs::path net = "/sys/class/net";
  std::vector<AdapterCandidate> adapters;
  for (const auto& name : SortedEntries(net)) {
    if (name == "lo") continue;
    AdapterCandidate a{};
    if (!ParseMac(ReadFirstLine(net / name / "address"), a.address)) continue;
    // ARPHRD_ETHER; a "device" link marks hardware (rank of a PCI card).
    a.type = ReadFirstLine(net / name / "type") == "1" ? kAdapterEthernet : 0;
    std::error_code ec;
    // The error code form does not throw; a failed check counts as no link and gives rank 3. Equal
    // ranks go to the name that sorts first.
    a.rank = fs::exists(net / name / "device", ec) ? 0 : 3;
    adapters.push_back(a);
  }
  if (auto chosen = ChooseAdapterAddress(adapters)) return *chosen;
  // Reached when no interface parsed or the chosen address is all zero, so the caller gets twelve
  // hex digits in either case.
  return AddressText(kFallbackAddress);
}

std::string SerialFromVpd(const fs::path& vpd) {
  std::ifstream in(vpd, std::ios::binary);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The page starts with a four-byte header, which is skipped; a page with nothing after it has no
  // serial.
  if (page.size() <= 4) return {};
  return StorageText(page.substr(4), false);
}

// Returns the first disk, in name order, with an acceptable serial. The parts are joined as
// serial, model, revision without separators; another order would give a different identity for
// the same disk.
std::optional<std::string> DiskIdentity() {
  const fs::path block = "/sys/block";
  for (const auto& name : SortedEntries(block)) {
    // Loop, RAM, device-mapper and compressed RAM devices are not physical disks, so their names
    // are passed over.
    if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("dm-", 0) == 0 ||
        name.rfind("zram", 0) == 0)
      continue;
    fs::path device = block / name / "device";
    std::string model = StorageText(ReadFirstLine(device / "model"), false);
    std::string serial = StorageText(ReadFirstLine(device / "serial"), false);
    // Not every driver offers a serial attribute, so the vital product data page is the second
    // source. The revision below likewise has two possible names.
    if (serial.empty()) serial = SerialFromVpd(device / "vpd_pg80");
    std::string revision = StorageText(ReadFirstLine(device / "firmware_rev"), false);
    if (revision.empty()) revision = StorageText(ReadFirstLine(device / "rev"), false);
    if (!serial.empty() && AcceptStorageSerial(serial)) return serial + model + revision;
  }
  return std::nullopt;
}

}  // namespace

// The address is always filled in, by the fallback if need be, while the disk identity may be
// absent.
Components ReadComponents() { return {AdapterAddress(), DiskIdentity(), ProcessorBrand()}; }

std::string ProfileFolder() {
  std::string base;
  // A variable that is set but empty counts as unset, so the search moves on to HOME and then
  // gives up with an empty string.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  else
    return {};
  std::string folder = base + "/Ruzavor/dovaze";
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The folder's presence decides, not the result of creating it: one that already existed is as
  // good as a new one.
  return fs::is_directory(folder, ec) ? folder : std::string();
}

// Asking for the path also creates the folder, through ProfileFolder.
std::string ProfilePath() {
  std::string folder = ProfileFolder();
  return folder.empty() ? std::string() : folder + "/GlobalMgr.db";
}

}  // namespace ZUZedOZ
