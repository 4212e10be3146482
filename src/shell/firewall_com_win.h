#pragma once
// The firewall profiles of the Windows Firewall manager behind the narrow
// profile view of firewall.h.
#include <netfw.h>

#include "shell/firewall.h"
#include "win/scoped_win.h"

namespace zh::fw {

class ComProfile : public Profile {
 public:
  explicit ComProfile(win::ComPtr<INetFwProfile> profile) : profile_(std::move(profile)) {}
  bool FirewallEnabled() override;
  std::optional<bool> EntryEnabled(const std::wstring& path) override;
  bool EnableEntry(const std::wstring& path) override;
  void Add(const std::wstring& path, const std::wstring& name) override;
  void Remove(const std::wstring& path) override;

 private:
  win::ComPtr<INetFwAuthorizedApplications> Applications();
  win::ComPtr<INetFwAuthorizedApplication> Find(const std::wstring& path, HRESULT& status);

  win::ComPtr<INetFwProfile> profile_;
};

// Asks the manager's local policy for the profiles of type 0, 1 and 2 and
// stores each one (an empty slot where a request fails). Gives the status of
// getting the policy, or else of the third request.
HRESULT OpenProfiles(INetFwMgr* manager, ProfileSet& profiles);

// Creates the firewall manager (in-process) and opens its profiles.
HRESULT OpenFirewall(ProfileSet& profiles);

}  // namespace zh::fw
