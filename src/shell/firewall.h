#pragma once
// Authorised-application rules of the firewall, over a narrow view of one
// firewall profile so that the rules hold whatever implements the profile.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zh::fw {

enum ProfileType : int { kDomain = 0, kStandard = 1, kCurrent = 2 };

class Profile {
 public:
  virtual ~Profile() = default;
  // False also when the profile cannot be asked.
  virtual bool FirewallEnabled() = 0;
  // Enabled state of the entry for `path`; none when the lookup fails.
  virtual std::optional<bool> EntryEnabled(const std::wstring& path) = 0;
  // Enables the existing entry; true when it is enabled afterwards.
  virtual bool EnableEntry(const std::wstring& path) = 0;
  // Adds a new entry, replacing one with the same path.
  virtual void Add(const std::wstring& path, const std::wstring& name) = 0;
  virtual void Remove(const std::wstring& path) = 0;
};

// Domain, standard and current profile, in that order; a slot may be empty.
using ProfileSet = std::array<std::unique_ptr<Profile>, 3>;

using FileExists = std::function<bool(const std::wstring& path)>;

bool AllHeld(const ProfileSet& profiles);

// Opens the set through `open` unless every profile is already held; gives
// the status of `open` (0 when nothing had to be opened).
using Opener = std::function<long(ProfileSet& profiles)>;
long OpenOnce(ProfileSet& profiles, const Opener& open);

// Is `path` an enabled authorised application of `profile`? A disabled entry
// is enabled on the way.
bool CheckEntry(Profile& profile, const std::wstring& path);

void AddApplication(ProfileSet& profiles, const std::wstring& path, const std::wstring& name,
                    const FileExists& fileExists);
void RemoveApplication(ProfileSet& profiles, const std::wstring& path);

}  // namespace zh::fw
