// Makes a shortcut with every property a pinned button carries, or reads them
// back, one line per shortcut (UTF-8): target|arguments|working folder|
// icon,index|description|application id.
// f_lnkprops make <shortcut> <target> <arguments> <folder> <icon> <index> <description> <app-id>
// f_lnkprops dump <out-file> <shortcut>...   an unreadable link gives "<unreadable>"
#include <windows.h>
#include <propidl.h>
#include <propsys.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace {

// The application-identity key of the shell's property system.
const PROPERTYKEY kAppId = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// The buffer allows three bytes for each of MAX_PATH units, the most UTF-8 needs for one UTF-16
// unit, terminator included.
std::string Utf8(const wchar_t* w) {
  char out[MAX_PATH * 3] = {};
  WideCharToMultiByte(CP_UTF8, 0, w, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// Gives "<no-store>" when the link offers no property store and an empty text when the id is unset
// or not a string, so a dump tells the two apart.
std::wstring AppIdOf(IShellLinkW* link) {
  IPropertyStore* store = nullptr;
  std::wstring out;
  if (FAILED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store))))
    return L"<no-store>";
  PROPVARIANT value;
  PropVariantInit(&value);
  // Reading an unset key can succeed with an empty variant, so the type is checked before the
  // string pointer is used.
  if (SUCCEEDED(store->GetValue(kAppId, &value)) && value.vt == VT_LPWSTR) out = value.pwszVal;
  // Frees the string that the store handed out, so it must come after the copy into out.
  PropVariantClear(&value);
  store->Release();
  return out;
}

bool SetAppId(IShellLinkW* link, const wchar_t* id) {
  IPropertyStore* store = nullptr;
  if (FAILED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store))))
    return false;
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  // The variant only borrows the caller's string. It must not be passed to PropVariantClear, which
  // would try to free memory that belongs to the argument list.
  value.pwszVal = const_cast<wchar_t*>(id);
  // This changes the link object in memory; the shortcut on disk gets the id only when Run saves
  // it afterwards.
  bool ok = SUCCEEDED(store->SetValue(kAppId, value)) && SUCCEEDED(store->Commit());
  store->Release();
  return ok;
}

// Owns both interfaces of one shortcut. The destructor releases whichever ones Create obtained, so
// callers can return early at any step. Call Create once per object, because a second call would
// overwrite pointers that are still held.
struct Link {
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  bool Create() {
    return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
           SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  }
  ~Link() {
    if (file) file->Release();
    if (link) link->Release();
  }
};

std::string Dump(const wchar_t* shortcut) {
  Link l;
  if (!l.Create() || FAILED(l.file->Load(shortcut, STGM_READ))) return "<unreadable>";
  // The getters' results are not checked, so the buffers start out empty: a getter that writes
  // nothing leaves an empty field, and the separators stay in place.
  wchar_t target[MAX_PATH] = {}, args[MAX_PATH] = {}, dir[MAX_PATH] = {}, icon[MAX_PATH] = {},
          desc[MAX_PATH] = {};
  int index = 0;
  l.link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  l.link->GetArguments(args, MAX_PATH);
  l.link->GetWorkingDirectory(dir, MAX_PATH);
  l.link->GetIconLocation(icon, MAX_PATH, &index);
  l.link->GetDescription(desc, MAX_PATH);
  // A link with only the target C:\a.exe and icon index 0 gives C:\a.exe|||,0|| as its line.
  return Utf8(target) + "|" + Utf8(args) + "|" + Utf8(dir) + "|" + Utf8(icon) + "," +
         std::to_string(index) + "|" + Utf8(desc) + "|" + Utf8(AppIdOf(l.link).c_str());
}

int Run(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int rc = 0;
  if (lstrcmpW(argv[1], L"make") == 0 && argc == 10) {
    // The scope of this block releases the link before CoUninitialize is reached below.
    Link l;
    if (!l.Create()) return 3;
    l.link->SetPath(argv[3]);
    l.link->SetArguments(argv[4]);
    l.link->SetWorkingDirectory(argv[5]);
    l.link->SetIconLocation(argv[6], _wtoi(argv[7]));
    l.link->SetDescription(argv[8]);
    // An empty id argument leaves the property unset. If setting it fails, the shortcut is still
    // saved and the exit code is 4, unless the save fails too and turns it into 5.
    if (*argv[9] && !SetAppId(l.link, argv[9])) rc = 4;
    if (FAILED(l.file->Save(argv[2], TRUE))) rc = 5;
  } else if (lstrcmpW(argv[1], L"dump") == 0) {
    std::string text;
    // With no shortcuts named, the loop does not run and the output file is created empty.
    for (int i = 3; i < argc; ++i) text += Dump(argv[i]) + "\n";
    HANDLE f = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 3;
    DWORD put = 0;
    WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
    CloseHandle(f);
  } else {
    rc = 2;
  }
  CoUninitialize();
  return rc;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  return argv ? Run(argc, argv) : 2;
}
