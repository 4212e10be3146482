#pragma once
// What the call guard needs to know of each export, from src/plugin/exports.list.
#include <string_view>

namespace zh::nsis {

struct ExportContract {
  const char* name;
  int pops;  // the most arguments a call takes
  // Left in place of the arguments by a call that failed inside, in push
  // order, "," between values: '' the empty text, $N the N-th argument;
  // empty for nothing.
  const wchar_t* failurePushes;
};

inline constexpr ExportContract kExportContracts[] = {
#include "export_contracts.inc"
};

constexpr const ExportContract* FindContract(std::string_view name) {
  for (const auto& c : kExportContracts)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace zh::nsis
