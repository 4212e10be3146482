// Shortcut files read and re-pointed by handle through the shell's link
// object.
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "shell/shortcut_win.h"
#include "win/scoped_win.h"

namespace {

struct Props {
  std::wstring target, arguments, folder, icon, description;
  int index = 0;
};
Props TargetOnly(const std::wstring& target) { return {target, L"", L"", L"", L"", 0}; }

// The shell's own way of writing and reading a shortcut by name, to check
// what went through the handle against.
bool MakeLink(const std::wstring& path, const Props& p) {
  zh::win::ComPtr<IShellLinkW> link;
  zh::win::ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.put_void())) ||
      FAILED(link.As(IID_IPersistFile, file)))
    return false;
  link->SetPath(p.target.c_str());
  link->SetArguments(p.arguments.c_str());
  link->SetWorkingDirectory(p.folder.c_str());
  link->SetIconLocation(p.icon.c_str(), p.index);
  link->SetDescription(p.description.c_str());
  return SUCCEEDED(file->Save(path.c_str(), TRUE));
}

bool ReadLink(const std::wstring& path, Props& p) {
  zh::win::ComPtr<IShellLinkW> link;
  zh::win::ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.put_void())) ||
      FAILED(link.As(IID_IPersistFile, file)) || FAILED(file->Load(path.c_str(), STGM_READ)))
    return false;
  wchar_t t[MAX_PATH] = {}, a[MAX_PATH] = {}, f[MAX_PATH] = {}, i[MAX_PATH] = {}, d[MAX_PATH] = {};
  link->GetPath(t, MAX_PATH, nullptr, SLGP_RAWPATH);
  link->GetArguments(a, MAX_PATH);
  link->GetWorkingDirectory(f, MAX_PATH);
  link->GetIconLocation(i, MAX_PATH, &p.index);
  link->GetDescription(d, MAX_PATH);
  p.target = t, p.arguments = a, p.folder = f, p.icon = i, p.description = d;
  return true;
}

std::string Bytes(const std::wstring& path) {
  zh::win::Handle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  std::string out(1 << 16, '\0');
  DWORD n = 0;
  if (!h || !ReadFile(h.get(), out.data(), DWORD(out.size()), &n, nullptr)) return "<missing>";
  out.resize(n);
  return out;
}

zh::win::Handle Open(const std::wstring& path, DWORD access) {
  return zh::win::Handle(
      CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

class ShortcutTest : public testing::Test {
 protected:
  void SetUp() override {
    // A link records the times of the folders on its target's path: they
    // lie in a folder of this test's own, away from the link and from the
    // temporary folder others write into, so two saves give the same bytes.
    wchar_t drive[MAX_PATH] = L"C:";
    GetEnvironmentVariableW(L"SystemDrive", drive, MAX_PATH);
    root_ = std::wstring(drive) + L"\\zh_shortcut_" + std::to_wstring(GetCurrentProcessId());
    dir_ = root_ + L"\\t";
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW(dir_.c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\l").c_str(), nullptr);
    link_ = root_ + L"\\l\\a.lnk";
  }
  void TearDown() override {
    for (const wchar_t* name : {L"\\plain.txt", L"\\empty.lnk", L"\\target.exe", L"\\other.exe",
                                L"\\long-named-program-in-a-deeper-place.exe"})
      DeleteFileW((dir_ + name).c_str());
    DeleteFileW(link_.c_str());
    RemoveDirectoryW(dir_.c_str());
    RemoveDirectoryW((root_ + L"\\l").c_str());
    RemoveDirectoryW(root_.c_str());
  }
  std::wstring Touch(const wchar_t* name, const char* text = "") {
    std::wstring path = dir_ + name;
    zh::win::Handle h(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD n = 0;
    WriteFile(h.get(), text, DWORD(strlen(text)), &n, nullptr);
    return path;
  }
  zh::win::ComScope com_;
  std::wstring root_, dir_, link_;
};

// Re-pointed through the handle, in both directions of length: the file then
// holds just the new link (a shorter one is cut to its length) and keeps every
// other property.
TEST_F(ShortcutTest, RetargetKeepsPropertiesAndFitsTheFile) {
  const std::wstring shortTarget = Touch(L"\\other.exe");
  const std::wstring longTarget = Touch(L"\\long-named-program-in-a-deeper-place.exe");
  for (const auto& [from, to] : {std::pair{shortTarget, longTarget}, {longTarget, shortTarget}}) {
    SCOPED_TRACE(testing::Message() << "to " << testing::PrintToString(to));
    const Props made{from, L"--from-pin", dir_, dir_ + L"\\target.exe", L"Zarazi", 2};
    ASSERT_TRUE(MakeLink(link_, made));
    const size_t before = Bytes(link_).size();
    {
      zh::win::Handle h = Open(link_, GENERIC_READ | GENERIC_WRITE);
      ASSERT_TRUE(h);
      EXPECT_EQ(zh::GetShortcutTarget(h.get()), from);
      EXPECT_TRUE(zh::SetShortcutTarget(h.get(), to));
      EXPECT_EQ(zh::GetShortcutTarget(h.get()), to);
    }
    Props read;
    ASSERT_TRUE(ReadLink(link_, read));
    EXPECT_EQ(read.target, to);
    EXPECT_EQ(read.arguments, made.arguments);
    EXPECT_EQ(read.folder, made.folder);
    EXPECT_EQ(read.icon, made.icon);
    EXPECT_EQ(read.index, made.index);
    EXPECT_EQ(read.description, made.description);
    // A fresh link with the new target is the same file, byte for byte.
    const std::string written = Bytes(link_);
    EXPECT_EQ(written.size() > before, to == longTarget);
    Props fresh = made;
    fresh.target = to;
    ASSERT_TRUE(MakeLink(link_, fresh));
    EXPECT_EQ(written, Bytes(link_));
  }
}

TEST_F(ShortcutTest, UnreadableLinksGiveEmptyTargetAndStayAsTheyAre) {
  for (const wchar_t* name : {L"\\plain.txt", L"\\empty.lnk"}) {
    const std::wstring path = Touch(name, name[1] == 'p' ? "not a shortcut" : "");
    SCOPED_TRACE(testing::PrintToString(path));
    const std::string before = Bytes(path);
    zh::win::Handle h = Open(path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(h);
    EXPECT_EQ(zh::GetShortcutTarget(h.get()), L"");
    EXPECT_FALSE(zh::SetShortcutTarget(h.get(), dir_ + L"\\target.exe"));
    h.reset();
    EXPECT_EQ(Bytes(path), before);
  }
  EXPECT_EQ(zh::GetShortcutTarget(INVALID_HANDLE_VALUE), L"");
}

// A handle that may only read gives the target; the save fails and the file
// stays.
TEST_F(ShortcutTest, ReadOnlyHandleReadsButDoesNotWrite) {
  ASSERT_TRUE(MakeLink(link_, TargetOnly(Touch(L"\\target.exe"))));
  const std::string before = Bytes(link_);
  zh::win::Handle h = Open(link_, GENERIC_READ);
  EXPECT_EQ(zh::GetShortcutTarget(h.get()), dir_ + L"\\target.exe");
  EXPECT_FALSE(zh::SetShortcutTarget(h.get(), Touch(L"\\other.exe")));
  h.reset();
  EXPECT_EQ(Bytes(link_), before);
}

// Each call balances its own COM initialisation: a caller's apartment
// survives it.
TEST_F(ShortcutTest, CallerApartmentSurvives) {
  ASSERT_TRUE(MakeLink(link_, TargetOnly(Touch(L"\\target.exe"))));
  zh::win::Handle h = Open(link_, GENERIC_READ | GENERIC_WRITE);
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  EXPECT_TRUE(zh::SetShortcutTarget(h.get(), Touch(L"\\other.exe")));
  EXPECT_EQ(zh::GetShortcutTarget(h.get()), dir_ + L"\\other.exe");
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);  // still initialised
  CoUninitialize();
  CoUninitialize();
}

}  // namespace
