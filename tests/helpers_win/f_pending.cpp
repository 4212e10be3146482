// Prepares and reads the restart-time operation list exactly as stored.
// f_pending set <file>   the file's UTF-8 text, each line break a terminator
// f_pending dump <file>  the value the same way; "<missing>" or "<type N>"
// f_pending delete
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kValue[] = L"PendingFileRenameOperations";

// A file that cannot be opened gives the same empty text as an empty file, so "set" then stores a
// value of zero bytes.
std::string ReadAll(const wchar_t* path) {
  std::string out;
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(f);
  return out;
}

bool WriteAll(const wchar_t* path, const std::string& data) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  BOOL ok = WriteFile(f, data.data(), DWORD(data.size()), &put, nullptr);
  CloseHandle(f);
  return ok && put == data.size();
}

// UTF-8 text never has more UTF-16 units than bytes, so the first size is enough and is then cut
// to the real one. Lengths are passed explicitly, so no terminator is added. Empty input makes the
// conversion return 0 and gives empty text.
std::wstring Widen(const std::string& s) {
  std::wstring w(s.size(), L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), int(w.size()));
  w.resize(n > 0 ? size_t(n) : 0);
  return w;
}

// Explicit lengths let embedded nulls through; three bytes per unit is the most UTF-8 needs.
std::string Narrow(const std::wstring& w) {
  std::string s(w.size() * 3, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), int(s.size()), nullptr,
                              nullptr);
  s.resize(n > 0 ? size_t(n) : 0);
  return s;
}

}  // namespace

int Run(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HKEY key;
  // Both rights are asked for in every mode, so even "dump" ends with 3 for an account that may
  // not write this key.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key)) return 3;
  int rc = 0;
  if (!wcscmp(argv[1], L"set") && argc == 3) {
    std::wstring data = Widen(ReadAll(argv[2]));
    // Nothing is appended, so the file must carry the closing empty string itself: "a", break,
    // "b", break, break becomes five units, stored as 10 bytes. Carriage returns are kept as data,
    // so lines should end in a bare line feed.
    for (wchar_t& c : data)
      if (c == L'\n') c = L'\0';
    rc = RegSetValueExW(key, kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                        DWORD(data.size() * sizeof(wchar_t)))
             ? 4
             : 0;
  } else if (!wcscmp(argv[1], L"dump") && argc == 3) {
    DWORD type = 0, bytes = 0;
    // This first call fetches only the type and the size, which decide whether the data is read at
    // all.
    LSTATUS st = RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &bytes);
    std::string text;
    if (st == ERROR_FILE_NOT_FOUND) {
      text = "<missing>";
    } else if (st != ERROR_SUCCESS) {
      rc = 5;
    } else if (type != REG_MULTI_SZ) {
      text = "<type " + std::to_string(type) + ">";
    } else {
      std::wstring data(bytes / sizeof(wchar_t), L'\0');
      RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
      data.resize(bytes / sizeof(wchar_t));
      // The reverse of "set": the final terminators show up as line breaks too, so the dump
      // reveals exactly how the list ends.
      for (wchar_t& c : data)
        if (c == L'\0') c = L'\n';
      text = Narrow(data);
    }
    // After a failed query (code 5) no output file is written.
    if (!rc && !WriteAll(argv[2], text)) rc = 6;
  } else if (!wcscmp(argv[1], L"delete")) {
    LSTATUS st = RegDeleteValueW(key, kValue);
    // A value that is already absent counts as deleted, so this can be run repeatedly.
    rc = st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND ? 0 : 7;
  } else {
    rc = 2;
  }
  RegCloseKey(key);
  return rc;
}

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  return argv ? Run(argc, argv) : 2;
}
