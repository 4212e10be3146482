#pragma once
// The restart-time operation list: a multi-string of (source, destination)
// pairs, the destination empty for a deletion.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

struct RenamePair {
  std::wstring source;
  std::wstring destination;
};

// Splits the value's characters into pairs. Empty strings where a source is
// due (the closing terminator, stray padding) are passed over; a source with
// nothing after it gets an empty destination.
std::vector<RenamePair> ParseRenamePairs(std::wstring_view data);

// Each string with its terminator, closed by one more terminator.
std::wstring FormatRenamePairs(const std::vector<RenamePair>& pairs);

// Drops every pair of which either string contains the fragment
// (case-sensitive), so the list stays in whole pairs in their order. Returns
// the new value, or nothing when no pair matched (the value is then left as
// it is). An empty fragment matches nothing.
std::optional<std::wstring> PruneRenamePairs(std::wstring_view data, std::wstring_view fragment);

// Whether a fragment names enough of a path to be the script's own: it must
// hold a component (text between "\\", "/" and ":") of at least three
// characters that are not all dots, question marks or blanks. "\\", "C", ":",
// "\\??\\" or "C:\\" would match the operations of every program on the
// machine, the system's own servicing among them.
bool MeaningfulFragment(std::wstring_view fragment);

}  // namespace zh
