#pragma once
#include <windows.h>

namespace zh {

// The model class from the "SystemSKU" value of the key `subkey` under
// `root`; the firmware's key is the one the installer reads, tests use their
// own.
int ReadModelClassAt(HKEY root, const wchar_t* subkey);

}  // namespace zh
