/*
 * Checks two pure path functions with tables of input and expected text; no file needs to exist.
 * PlainFinalPath turns a "\\?\" name into its ordinary form, and FolderOfPath takes the folder
 * from a full path. Both answer with an empty string when the input does not fit.
 */
#include "process/launch_path.h"

#include <gtest/gtest.h>

namespace zh {
namespace {

// A share needs a non-empty server and a non-empty share name, and a drive needs a letter, a colon
// and a backslash. Input without the prefix is refused too, even if already plain.
TEST(PlainFinalPath, DriveAndShareNamesLoseOnlyTheirPrefix) {
  struct Case {
    const wchar_t* final;
    const wchar_t* plain;
  } cases[] = {
      {L"\\\\?\\C:\\Program Files\\Zarazi\\app.exe", L"C:\\Program Files\\Zarazi\\app.exe"},
      {L"\\\\?\\z:\\tmp\\a b\\p.exe", L"z:\\tmp\\a b\\p.exe"},
      {L"\\\\?\\C:\\", L"C:\\"},
      {L"\\\\?\\UNC\\server\\share\\dir\\p.exe", L"\\\\server\\share\\dir\\p.exe"},
      {L"\\\\?\\UNC\\srv\\s", L"\\\\srv\\s"},
      // Forms that name no drive or share are refused, not guessed at.
      {L"\\\\?\\Volume{0b7d1a5e-0000-0000-0000-100000000000}\\p.exe", L""},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume2\\p.exe", L""},
      {L"\\\\?\\UNC\\", L""},
      {L"\\\\?\\UNC\\server", L""},
      {L"\\\\?\\UNC\\server\\", L""},
      {L"\\\\?\\UNC\\\\share\\p.exe", L""},
      {L"\\\\?\\UNC\\server\\\\p.exe", L""},
      {L"\\\\?\\C:", L""},
      {L"\\\\?\\C:p.exe", L""},
      {L"\\\\?\\1:\\p.exe", L""},
      {L"\\\\?\\", L""},
      {L"C:\\already\\plain.exe", L""},
      {L"\\\\.\\C:\\p.exe", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainFinalPath(c.final), c.plain) << c.final;
}

// A root keeps its backslash because "C:" alone means the current directory on that drive.
TEST(FolderOfPath, TheFolderWithoutItsSeparatorExceptAtARoot) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
  } cases[] = {
      {L"C:\\Program Files\\Zarazi\\3.8.0\\rezurade.dll", L"C:\\Program Files\\Zarazi\\3.8.0"},
      {L"C:\\rezurade.dll", L"C:\\"},
      {L"\\\\server\\share\\d\\f.dll", L"\\\\server\\share\\d"},
      {L"C:\\dir\\", L""},
      {L"rezurade.dll", L""},
      {L"\\f.dll", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace zh
