/*
 * Implements the profile view on the Windows Firewall COM interfaces. OpenFirewall creates the
 * manager, and OpenProfiles fills the set from its local policy with one ComProfile for each
 * profile obtained. Operations on entries fetch the application collection afresh through
 * Applications, and lookups go through Find, so no collection or entry pointer is kept between
 * calls. COM has to be initialised on the calling thread before OpenFirewall.
 */
#include "shell/firewall_com_win.h"

#include <oleauto.h>

namespace zh::fw {

namespace {

bool IsEnabled(INetFwAuthorizedApplication* app) {
  VARIANT_BOOL enabled = VARIANT_FALSE;
  return SUCCEEDED(app->get_Enabled(&enabled)) && enabled != VARIANT_FALSE;
}

}  // namespace

bool ComProfile::FirewallEnabled() {
  VARIANT_BOOL enabled = VARIANT_FALSE;
  return SUCCEEDED(profile_->get_FirewallEnabled(&enabled)) && enabled != VARIANT_FALSE;
}

win::ComPtr<INetFwAuthorizedApplications> ComProfile::Applications() {
  win::ComPtr<INetFwAuthorizedApplications> apps;
  if (FAILED(profile_->get_AuthorizedApplications(apps.put()))) apps.reset();
  return apps;
}

win::ComPtr<INetFwAuthorizedApplication> ComProfile::Find(const std::wstring& path,
                                                          HRESULT& status) {
  win::ComPtr<INetFwAuthorizedApplication> app;
  auto apps = Applications();
  if (!apps) {
    status = E_FAIL;
    return app;
  }
  win::Bstr name(path);
  status = apps->Item(name.get(), app.put());
  if (FAILED(status)) app.reset();
  // A success status without an object becomes E_POINTER, so a null result always comes with a
  // failure status.
  if (!app && SUCCEEDED(status)) status = E_POINTER;
  return app;
}

std::optional<bool> ComProfile::EntryEnabled(const std::wstring& path) {
  HRESULT status = S_OK;
  auto app = Find(path, status);
  if (!app) return std::nullopt;
  return IsEnabled(app.get());
}

bool ComProfile::EnableEntry(const std::wstring& path) {
  HRESULT status = S_OK;
  auto app = Find(path, status);
  if (!app) return false;
  // The setter's status is not examined; reading the state back decides the result.
  app->put_Enabled(VARIANT_TRUE);
  return IsEnabled(app.get());
}

void ComProfile::Add(const std::wstring& path, const std::wstring& name) {
  auto apps = Applications();
  if (!apps) return;
  win::ComPtr<INetFwAuthorizedApplication> app;
  if (FAILED(CoCreateInstance(__uuidof(NetFwAuthorizedApplication), nullptr, CLSCTX_INPROC_SERVER,
                              __uuidof(INetFwAuthorizedApplication), app.put_void())) ||
      !app)
    return;
  win::Bstr image(path);
  win::Bstr ruleName(name);
  app->put_ProcessImageFileName(image.get());
  app->put_Name(ruleName.get());
  apps->Add(app.get());
}

void ComProfile::Remove(const std::wstring& path) {
  auto apps = Applications();
  if (!apps) return;
  win::Bstr image(path);
  apps->Remove(image.get());
}

HRESULT OpenProfiles(INetFwMgr* manager, ProfileSet& profiles) {
  win::ComPtr<INetFwPolicy> policy;
  HRESULT status = manager->get_LocalPolicy(policy.put());
  // A success status with no policy object is turned into E_POINTER; the slots stay untouched on
  // this path.
  if (FAILED(status) || !policy) return FAILED(status) ? status : E_POINTER;
  // The type value is also the slot index, so the request for kStandard (1) fills profiles[1]. A
  // failed request empties its slot, dropping a profile held from an earlier call.
  for (int type : {kDomain, kStandard, kCurrent}) {
    win::ComPtr<INetFwProfile> profile;
    status = policy->GetProfileByType(static_cast<NET_FW_PROFILE_TYPE>(type), profile.put());
    if (FAILED(status)) profile.reset();
    profiles[type] = profile ? std::make_unique<ComProfile>(std::move(profile)) : nullptr;
  }
  return status;  // only the third request decides
}

HRESULT OpenFirewall(ProfileSet& profiles) {
  win::ComPtr<INetFwMgr> manager;
  HRESULT status = CoCreateInstance(__uuidof(NetFwMgr), nullptr, CLSCTX_INPROC_SERVER,
                                    __uuidof(INetFwMgr), manager.put_void());
  if (FAILED(status) || !manager) return FAILED(status) ? status : E_POINTER;
  return OpenProfiles(manager.get(), profiles);
}

}  // namespace zh::fw
