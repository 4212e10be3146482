#pragma once
#include <string>

namespace zh {

// Withdraws the restart-time operations whose paths mention the fragment.
// Logs under the export's name; reports nothing else.
void DeletePendingOperations(const std::wstring& fragment);

}  // namespace zh
