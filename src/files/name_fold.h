#pragma once
// Names compare the way the system compares file names: ordinal, each UTF-16
// unit upper-cased by the simple Unicode mapping, whatever the user's locale.
#include <string>
#include <string_view>

namespace zh {

// The upper-case form of every unit; the length never changes.
std::wstring UpcaseName(std::wstring_view name);

bool SameNameIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace zh
