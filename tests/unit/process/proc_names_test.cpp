/*
 * Pins how a process's image path becomes a name and how that name is judged. ProcessBaseName cuts
 * and lower-cases the path, and IsClientProcess then compares by exact case, so it relies on that
 * lowering, while SameProcessName folds case itself.
 */
#include "process/proc_names.h"

#include <gtest/gtest.h>

namespace zh::proc {
namespace {

// Either slash ends a folder and the last one counts, so C:\mixed/dir\Last.Exe gives last.exe; a
// path with no separator gives an empty name.
TEST(ProcNames, BaseNameIsTheLastPartLowerCased) {
  struct Case {
    const wchar_t* path;
    const wchar_t* base;
  } cases[] = {
      {L"C:\\Program Files\\Zarazi\\ZaraziApp_New.EXE", L"zaraziapp_new.exe"},
      {L"Z:/tmp/work/Notepad.exe", L"notepad.exe"},
      {L"C:\\mixed/dir\\Last.Exe", L"last.exe"},
      {L"C:\\dir\\", L""},
      {L"noseparator.exe", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessBaseName(c.path), c.base) << c.path;
}

TEST(ProcNames, NamesCompareIgnoringCaseButWhole) {
  EXPECT_TRUE(SameProcessName(L"notepad.exe", L"NOTEPAD.EXE"));
  EXPECT_TRUE(SameProcessName(L"zurirideve.exe", L"ZuriRideve.Exe"));
  EXPECT_FALSE(SameProcessName(L"notepad.exe", L"notepad.ex"));
  // A trailing space is part of the name; nothing is trimmed before comparing.
  EXPECT_FALSE(SameProcessName(L"notepad.exe", L"notepad.exe "));
  EXPECT_FALSE(SameProcessName(L"notepad.exe", L""));
  // "клиент.exe" against "КЛИЕНТ.EXE": every script, not ASCII alone.
  EXPECT_TRUE(SameProcessName(L"\u043a\u043b\u0438\u0435\u043d\u0442.exe",
                              L"\u041a\u041b\u0418\u0415\u041d\u0422.EXE"));
}

TEST(ProcNames, ClientTableMatchesOnlyItsFiveExactNames) {
  for (const wchar_t* name : {L"zaraziapp_new.exe", L"zurirideve.exe", L"zaraziplauncher.exe",
                              L"ravuzovodev.exe", L"veruvivu.exe"})
    EXPECT_TRUE(IsClientProcess(name)) << name;
  // Base names arrive lower-cased; anything else is not a client name.
  for (const wchar_t* name : {L"ZURIRIDEVE.EXE", L"zurirideve", L"zaraziapp.exe", L"",
                              L"explorer.exe", L"veruvivu.exe.bak"})
    EXPECT_FALSE(IsClientProcess(name)) << name;
}

// Text close to true, such as 1, True or a padded true, leaves the switch off.
TEST(ProcNames, OnlyExactTrueClosesWindows) {
  EXPECT_TRUE(CloseWindowsSwitch(L"true"));
  for (const wchar_t* text : {L"True", L"TRUE", L"1", L"", L"true ", L" true", L"yes"})
    EXPECT_FALSE(CloseWindowsSwitch(text)) << text;
}

}  // namespace
}  // namespace zh::proc
