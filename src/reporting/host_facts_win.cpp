// Windows readers of the host facts.
#include <windows.h>
// windows.h first: the IP helper and ioctl headers depend on it.
#include <iphlpapi.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "reporting/host_facts.h"
#include "reporting/host_facts_model_win.h"
#include "win/scoped_win.h"

namespace zh {

uint32_t ReadOsVersionNumber() {
  // RtlGetVersion is not subject to the compatibility shims that make
  // GetVersionEx lie to unmanifested programs.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Zero stands for an unknown version, here and when the function is not found.
  if (!ntdll) return 0;
  auto fn = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!fn) return 0;
  OSVERSIONINFOEXW info{};
  // RtlGetVersion tells the structure's variant by this size, so it must be set before the call.
  info.dwOSVersionInfoSize = sizeof info;
  fn(&info);
  return OsVersionNumber(info.dwMajorVersion, info.dwMinorVersion, info.wServicePackMajor);
}

int ReadModelClass() {
  return ReadModelClassAt(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\BIOS");
}

int ReadModelClassAt(HKEY root, const wchar_t* subkey) {
  win::RegKey key;
  if (RegOpenKeyExW(root, subkey, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return kModelOther;
  // Zero-filled so that a value stored without its terminator still ends at the first unit not
  // written.
  wchar_t code[512] = {};
  DWORD type = 0;
  DWORD bytes = sizeof code;
  // A value longer than the 1024 bytes of the buffer fails here with ERROR_MORE_DATA and so counts
  // as kModelOther.
  LONG rc = RegQueryValueExW(key.get(), L"SystemSKU", nullptr, &type, reinterpret_cast<BYTE*>(code),
                             &bytes);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return kModelOther;
  // Stored text need not carry its terminator; 512 units without one is too
  // long.
  const size_t units = bytes / sizeof(wchar_t);
  // 511 units without a terminator still pass, because the last unit keeps its zero; only a full
  // buffer can lack one, and ModelClass would then read past its end.
  if (units == std::size(code) && code[units - 1] != L'\0') return kModelOther;
  return ModelClass(code);
}

std::string ReadDiskSerial() {
  // Asking for no access rights is enough for a property query and lets it work without
  // administrator rights.
  win::Handle disk(CreateFileW(L"\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  if (!disk) return {};
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  STORAGE_DESCRIPTOR_HEADER header{};
  DWORD got = 0;
  // The query is made twice: this one fetches only the header, whose Size tells how many bytes the
  // whole descriptor needs.
  if (!DeviceIoControl(disk.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &header,
                       sizeof header, &got, nullptr) ||
      header.Size == 0)
    return {};
  std::vector<unsigned char> descriptor(header.Size);
  if (!DeviceIoControl(disk.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                       descriptor.data(), static_cast<DWORD>(descriptor.size()), &got, nullptr))
    return {};
  // Only the bytes really returned are kept, so the bounds checks below and in
  // SerialFromDescriptor work on delivered data and not on the zero filling.
  descriptor.resize(got < descriptor.size() ? got : descriptor.size());
  // The descriptor must reach past the SerialNumberOffset field before that field is copied out.
  if (descriptor.size() < offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) + sizeof(DWORD))
    return {};
  DWORD offset = 0;
  std::memcpy(&offset, descriptor.data() + offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset),
              sizeof offset);
  return SerialFromDescriptor(descriptor, offset);
}

std::string ReadAdapterText() {
  ULONG size = 648;
  std::vector<unsigned char> buffer(size);
  ULONG rc = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  if (rc == ERROR_BUFFER_OVERFLOW) {
    // The failed call left the needed length in `size`. There is one retry only: if the list
    // outgrows that as well, the result is empty.
    buffer.assign(size, 0);
    rc = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  if (rc != ERROR_SUCCESS) return {};
  std::vector<AdapterFacts> adapters;
  // The list is chained by pointers into `buffer`, so the buffer must stay unchanged during the
  // walk.
  for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); a; a = a->Next) {
    AdapterFacts facts;
    std::memcpy(facts.address.data(), a->Address, facts.address.size());
    // Further addresses of the adapter are not looked at; AdapterText decides on this one alone.
    facts.firstIpv4 = a->IpAddressList.IpAddress.String;
    adapters.push_back(std::move(facts));
  }
  return AdapterText(adapters);
}

}  // namespace zh
