/*
 * Applies the rules for adding and removing an authorised application to each profile that is
 * held, skipping empty slots. CheckEntry steers both directions: a false answer leads to Add, a
 * true one to Remove.
 */
#include "shell/firewall.h"

namespace zh::fw {

bool AllHeld(const ProfileSet& profiles) {
  for (const auto& p : profiles)
    if (!p) return false;
  return true;
}

long OpenOnce(ProfileSet& profiles, const Opener& open) {
  return AllHeld(profiles) ? 0 : open(profiles);
}

bool CheckEntry(Profile& profile, const std::wstring& path) {
  if (!profile.FirewallEnabled()) return false;
  std::optional<bool> enabled = profile.EntryEnabled(path);
  if (!enabled) return false;
  return *enabled || profile.EnableEntry(path);
}

void AddApplication(ProfileSet& profiles, const std::wstring& path, const std::wstring& name,
                    const FileExists& fileExists) {
  for (auto& profile : profiles) {
    if (!profile || !fileExists(path)) continue;
    // False also covers a firewall that is off and a failed lookup, so Add runs then too.
    if (!CheckEntry(*profile, path)) profile->Add(path, name);
  }
}

void RemoveApplication(ProfileSet& profiles, const std::wstring& path) {
  for (auto& profile : profiles) {
    if (!profile) continue;
    // A profile whose firewall is off keeps its entry.
    if (CheckEntry(*profile, path)) profile->Remove(path);
  }
}

}  // namespace zh::fw
