#include "shell/shortcut_win.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <string>

#include "installer/installer_log.h"
#include "win/scoped_win.h"

namespace zh {
namespace {

// A shortcut is a few kilobytes; anything far larger is not one and is not
// read into memory whole.
constexpr size_t kMostBytes = 1 << 20;

// The shell-link object and its stream interface, created together.
struct ShellLink {
  win::ComPtr<IShellLinkW> link;
  win::ComPtr<IPersistStream> stream;
};

HRESULT CreateShellLink(ShellLink& out, const char* function) {
  ZH_LOG_AS(log::kInfo, function) << "create ShellLink";
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                out.link.put_void());
  if (FAILED(hr)) return hr;
  ZH_LOG_AS(log::kInfo, function) << "query PersistStream";
  return out.link.As(IID_IPersistStream, out.stream);
}

HRESULT LastError() { return HRESULT_FROM_WIN32(GetLastError()); }

// The whole file from its start.
HRESULT ReadAll(HANDLE file, std::string& out) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return LastError();
  out.assign(kMostBytes + 1, '\0');
  size_t got = 0;
  while (got < out.size()) {
    DWORD n = 0;
    if (!ReadFile(file, out.data() + got, DWORD(out.size() - got), &n, nullptr)) return LastError();
    if (n == 0) break;
    got += n;
  }
  if (got > kMostBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  out.resize(got);
  return S_OK;
}

// Replaces the file's content: written over from the start, then cut where
// the new bytes end (a failed write leaves at least the old length).
HRESULT WriteAll(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return LastError();
  size_t put = 0;
  while (put < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(file, bytes.data() + put, DWORD(bytes.size() - put), &n, nullptr))
      return LastError();
    if (n == 0) return E_FAIL;
    put += n;
  }
  return SetEndOfFile(file) ? S_OK : LastError();
}

HRESULT LoadFrom(HANDLE file, const ShellLink& sl) {
  std::string bytes;
  HRESULT hr = ReadAll(file, bytes);
  if (FAILED(hr)) return hr;
  win::ComPtr<IStream> memory(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size())));
  if (!memory) return E_OUTOFMEMORY;
  return sl.stream->Load(memory.get());
}

// The link object's bytes as its file would hold them.
HRESULT SaveTo(const ShellLink& sl, std::string& out) {
  win::ComPtr<IStream> memory(SHCreateMemStream(nullptr, 0));
  if (!memory) return E_OUTOFMEMORY;
  HRESULT hr = sl.stream->Save(memory.get(), TRUE);
  if (FAILED(hr)) return hr;
  ULARGE_INTEGER size{};
  LARGE_INTEGER zero{};
  hr = memory->Seek(zero, STREAM_SEEK_CUR, &size);
  if (FAILED(hr)) return hr;
  if (size.QuadPart > kMostBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  hr = memory->Seek(zero, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  out.assign(size_t(size.QuadPart), '\0');
  ULONG got = 0;
  hr = memory->Read(out.data(), ULONG(out.size()), &got);
  if (FAILED(hr)) return hr;
  return got == out.size() ? S_OK : E_FAIL;
}

}  // namespace

std::wstring GetShortcutTarget(HANDLE shortcut) {
  win::ComScope com;
  ShellLink sl;
  HRESULT hr = CreateShellLink(sl, __func__);
  if (SUCCEEDED(hr)) {
    ZH_LOG(log::kInfo) << "PersistStream->Load";
    hr = LoadFrom(shortcut, sl);
  }
  if (FAILED(hr)) {
    ZH_LOG(log::kError) << "error: " << log::Hex{uint32_t(hr)};
    return {};
  }
  ZH_LOG(log::kInfo) << "ShellLink->GetPath";
  wchar_t target[MAX_PATH] = {};
  if (FAILED(sl.link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY))) return {};
  return target;
}

bool SetShortcutTarget(HANDLE shortcut, const std::wstring& target) {
  win::ComScope com;
  ShellLink sl;
  HRESULT hr = CreateShellLink(sl, __func__);
  if (SUCCEEDED(hr)) {
    // The existing link is loaded and only its target changed: its
    // arguments, icon and application id (which groups the pinned button
    // with the running client) are kept.
    ZH_LOG(log::kInfo) << "PersistStream->Load";
    hr = LoadFrom(shortcut, sl);
  }
  std::string bytes;
  if (SUCCEEDED(hr)) {
    ZH_LOG(log::kInfo) << "ShellLink->SetPath";
    sl.link->SetPath(target.c_str());  // S_FALSE for a target that does not exist yet
    ZH_LOG(log::kInfo) << "PersistStream->Save";
    hr = SaveTo(sl, bytes);
  }
  if (SUCCEEDED(hr)) hr = WriteAll(shortcut, bytes);
  if (FAILED(hr)) {
    ZH_LOG(log::kError) << "error: " << log::Hex{uint32_t(hr)};
    return false;
  }
  return true;
}

}  // namespace zh
