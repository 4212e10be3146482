#pragma once
// Pairs of names and whether the system's file-name rule takes them as the
// same name; shared by the portable test and the check against the system's
// own ordinal comparison.
namespace zh::test {

struct FoldCase {
  const wchar_t* a;
  const wchar_t* b;
  bool same;
  const char* note;
};

inline constexpr FoldCase kFoldCases[] = {
    {L"notepad.exe", L"NOTEPAD.EXE", true, "ascii"},
    {L"zurirideve.exe", L"ZuriRideve.Exe", true, "mixed ascii"},
    // "зарази.exe" / "ЗАРАЗИ.EXE"
    {L"\u0437\u0430\u0440\u0430\u0437\u0438.exe", L"\u0417\u0410\u0420\u0410\u0417\u0418.EXE", true,
     "cyrillic"},
    // "ёж" / "ЁЖ"
    {L"\u0451\u0436", L"\u0401\u0416", true, "cyrillic yo"},
    // "αβγ" / "ΑΒΓ"
    {L"\u03b1\u03b2\u03b3", L"\u0391\u0392\u0393", true, "greek"},
    // "straße" / "STRASSE": no multi-unit mapping in file names
    {L"stra\u00dfe", L"STRASSE", false, "sharp s"},
    // "é" / "É"
    {L"caf\u00e9", L"CAF\u00c9", true, "latin-1"},
    // "е" (Cyrillic) / "e" (Latin) look alike but differ
    {L"\u0435", L"e", false, "homoglyph"},
    {L"notepad.exe", L"notepad.ex", false, "shorter"},
    {L"notepad.exe", L"notepad.exe ", false, "trailing blank"},
    {L"notepad.exe", L"", false, "empty"},
    {L"", L"", true, "both empty"},
};

}  // namespace zh::test
