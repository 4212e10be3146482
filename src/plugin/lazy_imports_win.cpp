// System DLLs that only some exports need are loaded on their first call,
// not with the plug-in: every installer loads the plug-in for each call, and
// ws2_32, crypt32, wintrust, iphlpapi and netapi32 (with bcrypt, dnsapi and
// nsi behind them) are most of what it would load that the installer has not
// loaded already.
//
// Callers keep calling the declared functions: a call through a dllimport
// declaration reads the import slot __imp_NAME, and this file defines those
// slots itself, so the linker takes no import library member for them and
// the DLL's import table does not name these DLLs. Each slot starts at a stub
// that loads the DLL from the system folder, looks the function up, stores it
// in the slot (later calls go straight to it) and calls it. Two threads
// resolving at once store the same address; the module reference each takes
// is kept for the process.
#include <windows.h>
#include <winsock2.h>
#include <iphlpapi.h>
#include <nb30.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <atomic>

namespace {

enum Dll { kWs2, kCrypt32, kWintrust, kIphlpapi, kNetapi32, kDllCount };

const wchar_t* const kDllNames[kDllCount] = {L"\\ws2_32.dll", L"\\crypt32.dll", L"\\wintrust.dll",
                                             L"\\iphlpapi.dll", L"\\netapi32.dll"};

std::atomic<HMODULE> g_modules[kDllCount];

// Only the system folder's copy: an installer often runs from a downloads
// folder, where anyone may have put a DLL of the same name.
HMODULE Module(Dll dll) {
  HMODULE module = g_modules[dll].load(std::memory_order_acquire);
  if (module) return module;
  wchar_t path[MAX_PATH + 16];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  lstrcpynW(path + n, kDllNames[dll], 16);
  module = LoadLibraryW(path);
  if (!module) return nullptr;
  HMODULE expected = nullptr;
  if (!g_modules[dll].compare_exchange_strong(expected, module, std::memory_order_acq_rel)) {
    FreeLibrary(module);  // another thread's load won; same module, one reference less
    module = expected;
  }
  return module;
}

// The function's address, also stored in its slot; null (with the system's
// error) when the DLL or the name is missing.
void* Resolve(Dll dll, const char* name, void** slot) {
  HMODULE module = Module(dll);
  if (!module) return nullptr;
  void* address = reinterpret_cast<void*>(GetProcAddress(module, name));
  if (address) __atomic_store_n(slot, address, __ATOMIC_RELEASE);
  return address;
}

}  // namespace

// The slot's name as the compiler refers to it: x86 names carry stdcall's
// argument bytes.
#ifdef _WIN64
#define ZH_IMPORT_SLOT(name, bytes) __asm__("__imp_" #name)
#else
#define ZH_IMPORT_SLOT(name, bytes) __asm__("__imp__" #name "@" #bytes)
#endif

// One function: its DLL, return type, name, argument bytes on x86, parameter
// list, argument list, and what it returns when it cannot be loaded (each a
// failure its callers already handle).
#define ZH_LAZY(dll, ret, name, bytes, params, args, failure)              \
  namespace {                                                              \
  ret WINAPI Lazy_##name params;                                           \
  }                                                                        \
  extern "C" decltype(&::name) zh_slot_##name ZH_IMPORT_SLOT(name, bytes); \
  decltype(&::name) zh_slot_##name = &Lazy_##name;                         \
  namespace {                                                              \
  ret WINAPI Lazy_##name params {                                          \
    auto real = reinterpret_cast<decltype(&::name)>(                       \
        Resolve(dll, #name, reinterpret_cast<void**>(&zh_slot_##name)));   \
    if (!real) return failure;                                             \
    return real args;                                                      \
  }                                                                        \
  }

// The same for a function its header declares without dllimport: callers
// then call NAME itself (the import library's jump through the slot), so
// that is defined here too, as a jump through this file's slot.
#define ZH_LAZY_DIRECT(dll, ret, name, bytes, params, args, failure) \
  ZH_LAZY(dll, ret, name, bytes, params, args, failure)              \
  extern "C" ret WINAPI name params { return zh_slot_##name args; }

ZH_LAZY(kWs2, int, WSAStartup, 8, (WORD version, LPWSADATA data), (version, data), WSASYSNOTREADY)
ZH_LAZY(kWs2, int, WSACleanup, 0, (), (), SOCKET_ERROR)
ZH_LAZY(kWs2, int, WSAGetLastError, 0, (), (), static_cast<int>(GetLastError()))
ZH_LAZY_DIRECT(kWs2, int, __WSAFDIsSet, 8, (SOCKET s, fd_set* set), (s, set), 0)
ZH_LAZY(kWs2, SOCKET, socket, 12, (int af, int type, int protocol), (af, type, protocol),
        INVALID_SOCKET)
ZH_LAZY(kWs2, int, closesocket, 4, (SOCKET s), (s), SOCKET_ERROR)
ZH_LAZY(kWs2, int, connect, 12, (SOCKET s, const sockaddr* name, int length), (s, name, length),
        SOCKET_ERROR)
ZH_LAZY(kWs2, hostent*, gethostbyname, 4, (const char* name), (name), nullptr)
ZH_LAZY(kWs2, int, ioctlsocket, 12, (SOCKET s, long command, u_long* arg), (s, command, arg),
        SOCKET_ERROR)
ZH_LAZY(kWs2, int, recv, 16, (SOCKET s, char* buffer, int length, int flags),
        (s, buffer, length, flags), SOCKET_ERROR)
ZH_LAZY(kWs2, int, send, 16, (SOCKET s, const char* buffer, int length, int flags),
        (s, buffer, length, flags), SOCKET_ERROR)
ZH_LAZY(kWs2, int, select, 20,
        (int n, fd_set* readable, fd_set* writable, fd_set* failed, PTIMEVAL timeout),
        (n, readable, writable, failed, timeout), SOCKET_ERROR)
ZH_LAZY(kWs2, int, setsockopt, 20, (SOCKET s, int level, int option, const char* value, int length),
        (s, level, option, value, length), SOCKET_ERROR)
ZH_LAZY(kWs2, int, shutdown, 8, (SOCKET s, int how), (s, how), SOCKET_ERROR)

// Byte order needs no DLL.
namespace {
u_short WINAPI Lazy_htons(u_short value) {
  return static_cast<u_short>((value >> 8) | (value << 8));
}
}  // namespace
extern "C" decltype(&::htons) zh_slot_htons ZH_IMPORT_SLOT(htons, 4);
decltype(&::htons) zh_slot_htons = &Lazy_htons;

ZH_LAZY_DIRECT(kWintrust, LONG, WinVerifyTrust, 12, (HWND window, GUID* action, LPVOID data),
               (window, action, data), static_cast<LONG>(TRUST_E_PROVIDER_UNKNOWN))
ZH_LAZY_DIRECT(kWintrust, CRYPT_PROVIDER_DATA*, WTHelperProvDataFromStateData, 4, (HANDLE state),
               (state), nullptr)
ZH_LAZY_DIRECT(kWintrust, CRYPT_PROVIDER_SGNR*, WTHelperGetProvSignerFromChain, 16,
               (CRYPT_PROVIDER_DATA * data, DWORD signer, BOOL counter, DWORD counterSigner),
               (data, signer, counter, counterSigner), nullptr)
ZH_LAZY_DIRECT(kWintrust, CRYPT_PROVIDER_CERT*, WTHelperGetProvCertFromChain, 8,
               (CRYPT_PROVIDER_SGNR * signer, DWORD index), (signer, index), nullptr)
ZH_LAZY(kCrypt32, BOOL, CertVerifyCertificateChainPolicy, 16,
        (LPCSTR policy, PCCERT_CHAIN_CONTEXT chain, PCERT_CHAIN_POLICY_PARA para,
         PCERT_CHAIN_POLICY_STATUS status),
        (policy, chain, para, status), FALSE)
ZH_LAZY(kCrypt32, DWORD, CertGetNameStringW, 24,
        (PCCERT_CONTEXT cert, DWORD type, DWORD flags, void* typePara, LPWSTR name, DWORD size),
        (cert, type, flags, typePara, name, size), 0)

ZH_LAZY_DIRECT(kIphlpapi, ULONG, GetAdaptersInfo, 8, (PIP_ADAPTER_INFO info, PULONG size),
               (info, size), ERROR_NOT_SUPPORTED)
ZH_LAZY_DIRECT(kNetapi32, UCHAR, Netbios, 4, (PNCB ncb), (ncb), static_cast<UCHAR>(NRC_SYSTEM))
