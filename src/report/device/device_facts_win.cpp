// The Windows hardware queries behind the device id.
#include <windows.h>
#include <winsock2.h>
#include <iphlpapi.h>
#include <nb30.h>
#include <shlobj.h>
#include <winioctl.h>

#include <cstring>
#include <memory>

#include "files/user_file.h"
#include "report/device/device_facts.h"
#include "win/scoped_win.h"

namespace ZUZedOZ {

namespace {

using zh::win::Handle;
using Key = zh::win::RegKey;
using Library = zh::win::Module;

// Opens existing devices only. The returned Handle owns the system handle, and callers test it
// before use.
Handle OpenDevice(const char* path, DWORD access, DWORD share) {
  HANDLE h = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  return Handle(h);
}

// Looks up the adapter's Connection key, which is named after the adapter, and passes what it
// finds to AdapterRank. A missing key, a missing value or a value of the wrong type is handed on
// as an absent fact, which gives rank 3.
int RankFromRegistry(const char* adapter_name) {
  char path[512];
  std::snprintf(path, sizeof path,
                "System\\CurrentControlSet\\Control\\Network\\"
                "{4D36E972-E325-11CE-BFC1-08002BE10318}\\%s\\Connection",
                adapter_name);
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &raw) != ERROR_SUCCESS)
    return AdapterRank(std::nullopt, std::nullopt);
  Key key(raw);
  std::optional<uint32_t> subtype;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExA(key.get(), "MediaSubType", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) == ERROR_SUCCESS &&
      type == REG_DWORD)
    subtype = value;
  std::optional<std::string> pnp;
  char text[512] = {};
  // The first query may have changed size, so it is set again here. Leaving out the last byte of
  // the zeroed buffer keeps the text terminated, since registry strings can be stored without
  // their final zero.
  size = sizeof text - 1;
  if (RegQueryValueExA(key.get(), "PnpInstanceID", nullptr, &type, reinterpret_cast<BYTE*>(text),
                       &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    pnp = std::string(text);
  return AdapterRank(subtype, pnp);
}

std::optional<std::string> FromAdapterList() {
  char system[MAX_PATH];
  UINT n = GetSystemDirectoryA(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  // The full path makes sure the system's own copy is loaded, not a library of the same name found
  // elsewhere on the search path. The module object must outlive the call through get below.
  Library iphlpapi(LoadLibraryA((std::string(system) + "\\iphlpapi.dll").c_str()));
  if (!iphlpapi) return std::nullopt;
  using GetAdaptersInfoFn = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
  auto get = reinterpret_cast<GetAdaptersInfoFn>(
      reinterpret_cast<void*>(GetProcAddress(iphlpapi.get(), "GetAdaptersInfo")));
  if (!get) return std::nullopt;
  ULONG size = 10368;  // room for 16 adapter records
  auto buffer = std::make_unique<unsigned char[]>(size);
  auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
  // A list too long for the buffer fails here as well, and AdapterAddress then turns to NetBIOS.
  if (get(list, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<AdapterCandidate> adapters;
  for (auto* a = list; a; a = a->Next) {
    AdapterCandidate c{};
    // Copies at most six bytes; a shorter address keeps zeros at its end because c starts zeroed.
    std::memcpy(c.address, a->Address, a->AddressLength >= 6 ? 6 : a->AddressLength);
    c.type = a->Type;
    c.rank = RankFromRegistry(a->AdapterName);
    adapters.push_back(c);
  }
  return ChooseAdapterAddress(adapters);
}

// Asks NetBIOS for its adapter numbers, then resets each and requests its status until one reports
// an address that is not all zero. No registry rank is involved; the order of the walk alone
// decides.
std::optional<std::string> FromNetbios() {
  LANA_ENUM lanas{};
  NCB ncb{};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<UCHAR*>(&lanas);
  ncb.ncb_length = sizeof lanas;
  if (Netbios(&ncb) != NRC_GOODRET) return std::nullopt;
  // An adapter status reply is followed by the adapter's name table, so the buffer needs room for
  // both.
  struct {
    ADAPTER_STATUS status;
    NAME_BUFFER names[30];
  } answer;
  // Walks from the last number to the first. With no adapters the loop does not run and the result
  // is empty.
  for (int i = int(lanas.length) - 1; i >= 0; --i) {
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lanas.lana[i];
    // An adapter number has to be reset before this process can use it for other commands. The
    // result is not checked, because a failed reset shows up in the status call below.
    Netbios(&ncb);
    // The control block also carries results back, so it is cleared to keep the reset's leftovers
    // out of the next command.
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = lanas.lana[i];
    // Names in the control block are padded with spaces to their full length; an asterisk in front
    // asks for the local adapter.
    std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    ncb.ncb_callname[0] = '*';
    ncb.ncb_buffer = reinterpret_cast<UCHAR*>(&answer);
    ncb.ncb_length = sizeof answer;
    if (Netbios(&ncb) != NRC_GOODRET) continue;
    uint8_t address[6];
    std::memcpy(address, answer.status.adapter_address, 6);
    bool zero = true;
    for (uint8_t b : address) zero = zero && b == 0;
    if (!zero) return AddressText(address);
  }
  return std::nullopt;
}

// Tries the ranked adapter list first, then NetBIOS, then the fixed address, so the result is
// never empty.
std::string AdapterAddress() {
  if (auto a = FromAdapterList()) return *a;
  if (auto a = FromNetbios()) return *a;
  return AddressText(kFallbackAddress);
}

// Joins serial number, model and firmware revision, the same order FromStorageQuery uses. The
// ranges hold at most 20, 40 and 8 characters, and each loses its trailing spaces before joining.
std::string IdentifyText(const uint16_t* words) {
  return AtaText(words, 10, 19) + AtaText(words, 27, 46) + AtaText(words, 23, 26);
}

// ATA identify through the SMART interface.
std::optional<std::string> FromSmart(bool with_delete_share) {
  for (int drive = 0; drive < 16; ++drive) {
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
    // The flag changes more than sharing. Without it, a drive whose device map is zero is skipped
    // and the map can change the command; with it, the map is ignored and 0xEC is sent.
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (with_delete_share ? FILE_SHARE_DELETE : 0);
    Handle disk = OpenDevice(path, GENERIC_READ | GENERIC_WRITE, share);
    if (!disk) continue;
    GETVERSIONINPARAMS version{};
    DWORD got = 0;
    if (!DeviceIoControl(disk.get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &got,
                         nullptr))
      continue;
    if (!with_delete_share && version.bIDEDeviceMap == 0) continue;
    BYTE command = 0xEC;
    // Tests bit drive + 4 of the map. For drive 1 and map 0x20, the shift gives 0x10, so the
    // command becomes 0xA1.
    if (!with_delete_share && (version.bIDEDeviceMap >> drive) & 0x10) command = 0xA1;
    SENDCMDINPARAMS in{};
    in.cBufferSize = 512;
    in.irDriveRegs.bSectorCountReg = 1;
    in.irDriveRegs.bSectorNumberReg = 1;
    // The lowest bit of the drive number moves to bit 4: even drives give 0xA0, odd ones 0xB0.
    in.irDriveRegs.bDriveHeadReg = BYTE(0xA0 | ((drive & 1) << 4));
    in.irDriveRegs.bCommandReg = command;
    in.bDriveNumber = BYTE(drive);
    // The reply is a header followed by the 512-byte sector. The buffer starts zeroed, so anything
    // the driver leaves unfilled reads as zero.
    unsigned char out[sizeof(SENDCMDOUTPARAMS) + 512] = {};
    if (!DeviceIoControl(disk.get(), SMART_RCV_DRIVE_DATA, &in, sizeof in, out, sizeof out, &got,
                         nullptr) ||
        got <= 46)
      continue;
    uint16_t words[256];
    // Copying avoids reading 16-bit words through a byte pointer that may not be aligned for them.
    std::memcpy(words, reinterpret_cast<SENDCMDOUTPARAMS*>(out)->bBuffer, sizeof words);
    // The first drive that answers ends the search; its serial is not tested here, unlike in
    // FromStorageQuery.
    return IdentifyText(words);
  }
  return std::nullopt;
}

std::string DescriptorText(const std::vector<unsigned char>& buf, DWORD offset, bool serial) {
  // Offset zero means the descriptor has no such text. An offset at or past the end is refused
  // before the pointer is used.
  if (offset == 0 || offset >= buf.size()) return {};
  const char* start = reinterpret_cast<const char*>(buf.data()) + offset;
  // The length is bounded by the rest of the buffer, so a text without a final zero cannot run
  // past it.
  size_t len = strnlen(start, buf.size() - offset);
  return StorageText(std::string_view(start, len), serial);
}

// The storage device property query: needs no access rights.
std::optional<std::string> FromStorageQuery() {
  for (int drive = 0; drive < 16; ++drive) {
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
    Handle disk = OpenDevice(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!disk) continue;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<unsigned char> buf(4096);
    DWORD got = 0;
    if (!DeviceIoControl(disk.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buf.data(),
                         DWORD(buf.size()), &got, nullptr) ||
        got < sizeof(STORAGE_DEVICE_DESCRIPTOR))
      continue;
    // Cutting the buffer to the bytes returned lets DescriptorText check offsets against real data
    // instead of all 4096 bytes.
    buf.resize(got);
    auto* d = reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(buf.data());
    std::string serial = DescriptorText(buf, d->SerialNumberOffset, true);
    // A drive with an unusable serial is passed over, and the next number is tried.
    if (!AcceptStorageSerial(serial)) continue;
    return serial + DescriptorText(buf, d->ProductIdOffset, false) +
           DescriptorText(buf, d->ProductRevisionOffset, false);
  }
  return std::nullopt;
}

bool IsNtPlatform() {
  OSVERSIONINFOW info{};
  // The system reads this size to learn which form of the structure it was given, and the call
  // fails if it is not set.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Goes from the strict SMART query to the storage query and then to the relaxed SMART query,
// stopping at the first that returns a text. If the platform check fails, no drive is opened.
std::optional<std::string> DiskIdentity() {
  if (!IsNtPlatform()) return std::nullopt;
  if (auto d = FromSmart(false)) return d;
  if (auto d = FromStorageQuery()) return d;
  return FromSmart(true);
}

}  // namespace

// Each call repeats the hardware queries, as nothing is cached. The address is always present; the
// disk identity may be absent.
Components ReadComponents() { return {AdapterAddress(), DiskIdentity(), ProcessorBrand()}; }

std::string ProfileFolder() {
  char appdata[MAX_PATH] = {};
  // The flag creates the application data folder when it is missing. Failure gives an empty
  // string, which ProfilePath passes on as no path.
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appdata)))
    return {};
  const std::string folder = std::string(appdata) + "\\Ruzavor\\dovaze";
  // Through the user-folder layer: never through a link planted on the way.
  // Refused or not allowed, the folder still counts as there: the profile's
  // own reads and writes go through the same layer and refuse what they must.
  zh::userfile::CreateFolders(zh::userfile::FromNarrowPath(folder),
                              zh::userfile::Channel::kClientLog);
  return folder;
}

// Calling this also attempts to create the folder, but a returned path does not prove that the
// folder or file exists.
std::string ProfilePath() {
  std::string folder = ProfileFolder();
  return folder.empty() ? std::string() : folder + "\\GlobalMgr.db";
}

}  // namespace ZUZedOZ
