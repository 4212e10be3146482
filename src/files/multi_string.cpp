#include "files/multi_string.h"

namespace zh {
namespace {

// The string starting at pos, up to its terminator or the end of the data;
// pos moves past the terminator.
std::wstring_view NextString(std::wstring_view data, size_t& pos) {
  size_t end = data.find(L'\0', pos);
  if (end == std::wstring_view::npos) end = data.size();
  std::wstring_view s = data.substr(pos, end - pos);
  pos = end + 1;
  return s;
}

bool Mentions(const std::wstring& s, std::wstring_view fragment) {
  return !s.empty() && s.find(fragment) != std::wstring::npos;
}

}  // namespace

std::vector<RenamePair> ParseRenamePairs(std::wstring_view data) {
  std::vector<RenamePair> pairs;
  size_t pos = 0;
  while (pos < data.size()) {
    std::wstring_view source = NextString(data, pos);
    if (source.empty()) continue;
    std::wstring_view destination;
    if (pos < data.size()) destination = NextString(data, pos);
    pairs.push_back({std::wstring(source), std::wstring(destination)});
  }
  return pairs;
}

std::wstring FormatRenamePairs(const std::vector<RenamePair>& pairs) {
  std::wstring out;
  for (const RenamePair& p : pairs) {
    out += p.source;
    out += L'\0';
    out += p.destination;
    out += L'\0';
  }
  out += L'\0';
  return out;
}

bool MeaningfulFragment(std::wstring_view fragment) {
  size_t pos = 0;
  while (pos <= fragment.size()) {
    size_t end = fragment.find_first_of(L"\\/:", pos);
    if (end == std::wstring_view::npos) end = fragment.size();
    const std::wstring_view part = fragment.substr(pos, end - pos);
    if (part.size() >= 3 && part.find_first_not_of(L".? ") != std::wstring_view::npos) return true;
    pos = end + 1;
  }
  return false;
}

std::optional<std::wstring> PruneRenamePairs(std::wstring_view data, std::wstring_view fragment) {
  // An empty fragment is found in every string: it would withdraw every
  // restart operation of every program on the machine.
  if (fragment.empty()) return std::nullopt;
  std::vector<RenamePair> kept;
  bool dropped = false;
  for (RenamePair& p : ParseRenamePairs(data)) {
    if (Mentions(p.source, fragment) || Mentions(p.destination, fragment)) {
      dropped = true;
    } else {
      kept.push_back(std::move(p));
    }
  }
  if (!dropped) return std::nullopt;
  return FormatRenamePairs(kept);
}

}  // namespace zh
