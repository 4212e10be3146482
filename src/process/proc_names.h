#pragma once
// Names of the client's processes and how process names are compared.
#include <string>
#include <string_view>

namespace zh::proc {

// The client family's executable names, lower case, compared exactly.
inline constexpr std::wstring_view kClientProcessTable[] = {L"zaraziapp_new.exe", L"zurirideve.exe",
                                                            L"zaraziplauncher.exe",
                                                            L"ravuzovodev.exe", L"veruvivu.exe"};

// The one client program whose windows may be asked to close before it ends.
inline constexpr std::wstring_view kClosesWindowsFirst = L"zurirideve.exe";

std::wstring LowerCase(std::wstring_view text);

// The image file name without its directory, lower-cased; empty when the path
// has no separator at all.
std::wstring ProcessBaseName(std::wstring_view imagePath);

// Case ignored for every script, as file names are compared.
bool SameProcessName(std::wstring_view a, std::wstring_view b);

bool IsClientProcess(std::wstring_view baseName);

// KillZaraziProcess's optional switch: only the exact text "true" turns it on.
bool CloseWindowsSwitch(std::wstring_view text);

}  // namespace zh::proc
