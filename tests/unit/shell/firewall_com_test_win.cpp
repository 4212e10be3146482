// The COM side of the firewall rules. Wine's firewall objects keep no state
// (its entry object does not even give back what was put in), so the rules
// are driven through COM objects of our own that keep a real list and count
// their references; new entries come from our own class object, registered
// in-process for the entry class, so the product's CoCreateInstance path is
// the one exercised. Wine's real manager and profile are then called to show
// that the same code neither crashes nor leaks a reference.
#include <gtest/gtest.h>
#include <netfw.h>
#include <oleauto.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/firewall.h"
#include "shell/firewall_com_win.h"
#include "win/scoped_win.h"

namespace zh::fw {
namespace {

// IUnknown and IDispatch of a test object owned by the test: Release never
// deletes, and `refs` must be back at 1 (the test's own) when callers are done.
template <class I>
class Counted : public I {
 public:
  // The COM interfaces declare no virtual destructor, so it is introduced here for the objects
  // derived from them.
  virtual ~Counted() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Returns the new count, as COM's Release does, but leaves the object alive at 0 so that a test
  // can still read refs afterwards.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // The three interfaces form one inheritance chain, so a single pointer answers for each of
    // them. Success adds a reference that the caller must release.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(I)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
  // Starts at the test's own reference, which no caller may release; a count below 1 would mean
  // one Release too many.
  LONG refs = 1;
};

// Takes ownership of the string: copies it, then frees it. A null BSTR is a valid empty string in
// COM and gives empty text; SysFreeString accepts null too.
std::wstring Take(BSTR s) {
  std::wstring text = s ? s : L"";
  SysFreeString(s);
  return text;
}

// One list entry with real storage behind name, image path and enabled flag; the other properties
// answer E_NOTIMPL. The getters allocate a fresh BSTR that the caller has to free, and the setters
// copy their argument, so no string is shared with the caller.
class App : public Counted<INetFwAuthorizedApplication> {
 public:
  std::wstring name, image;
  bool enabled = true;
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* out) override {
    *out = SysAllocString(name.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR v) override {
    name = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ProcessImageFileName(BSTR* out) override {
    *out = SysAllocString(image.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR v) override {
    image = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IpVersion(NET_FW_IP_VERSION*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IpVersion(NET_FW_IP_VERSION) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Scope(NET_FW_SCOPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Scope(NET_FW_SCOPE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* out) override {
    *out = enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL v) override {
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and any other value counts as
    // enabled.
    enabled = v != VARIANT_FALSE;
    return S_OK;
  }
};

// The authorised list, keyed by image path. It owns its entries through unique_ptr and not through
// their counts, so a count only shows who else holds an entry: 1 when nobody does.
class Apps : public Counted<INetFwAuthorizedApplications> {
 public:
  std::map<std::wstring, std::unique_ptr<App>> entries;
  LONG leakedOnRemove = 0;  // references still held by callers when an entry went

  // Overwrites an entry of the same path and destroys the old object without looking at its count.
  // Tests use it to set up a state; Add calls Drop first so that held references are noticed. The
  // returned reference is valid until the entry goes.
  App& Put(const std::wstring& image, const std::wstring& name, bool enabled) {
    auto& app = entries[image];
    app = std::make_unique<App>();
    app->image = image;
    app->name = name;
    app->enabled = enabled;
    return *app;
  }
  HRESULT STDMETHODCALLTYPE get_Count(LONG* out) override {
    *out = LONG(entries.size());
    return S_OK;
  }
  // Copies the entry the caller made (Wine's own entry object) into the list.
  HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication* app) override {
    BSTR image = nullptr, name = nullptr;
    if (FAILED(app->get_ProcessImageFileName(&image)) || FAILED(app->get_Name(&name)))
      return E_FAIL;
    // Starts as disabled, so a caller's entry that cannot tell its state is listed as disabled.
    VARIANT_BOOL enabled = VARIANT_FALSE;
    app->get_Enabled(&enabled);
    std::wstring key = Take(image);
    // Dropping the old entry first adds its outstanding references to leakedOnRemove before Put
    // destroys it. The result for a path that is not listed does not matter here.
    Drop(key);
    Put(key, Take(name), enabled != VARIANT_FALSE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Remove(BSTR image) override {
    // An unlisted path gives a failure code, so the code under test sees a removal that did not
    // happen.
    return Drop(image) ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE Item(BSTR image, INetFwAuthorizedApplication** out) override {
    auto it = entries.find(image);
    if (it == entries.end()) {
      *out = nullptr;
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    // The reference handed out belongs to the caller: the count is 2 while one caller holds the
    // entry and has to be back at 1 afterwards.
    it->second->AddRef();
    *out = it->second.get();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }

 private:
  bool Drop(const std::wstring& image) {
    auto it = entries.find(image);
    if (it == entries.end()) return false;
    // One reference is the list's own, the rest belong to callers: an entry with refs at 3 adds 2.
    // It has to be read before erase, which destroys the object, and it adds up over several
    // removals.
    leakedOnRemove += it->second->refs - 1;
    entries.erase(it);
    return true;
  }
};

// A profile whose firewall switch and application list the test sets directly. Only these two
// properties answer; the rest return E_NOTIMPL.
class FakeProfile : public Counted<INetFwProfile> {
 public:
  bool on = true;
  Apps apps;
  HRESULT STDMETHODCALLTYPE get_Type(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FirewallEnabled(VARIANT_BOOL* out) override {
    *out = on ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_FirewallEnabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ExceptionsNotAllowed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ExceptionsNotAllowed(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  get_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  put_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_RemoteAdminSettings(INetFwRemoteAdminSettings**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_IcmpSettings(INetFwIcmpSettings**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_GloballyOpenPorts(INetFwOpenPorts**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Services(INetFwServices**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  get_AuthorizedApplications(INetFwAuthorizedApplications** out) override {
    // The list is a member of the profile, so this reference keeps nothing alive; it is counted to
    // show whether the caller gives it back.
    apps.AddRef();
    *out = &apps;
    return S_OK;
  }

  // No caller holds a reference to the profile, its list or an entry.
  void ExpectReleased() const {
    EXPECT_EQ(refs, 1);
    EXPECT_EQ(apps.refs, 1);
    EXPECT_EQ(apps.leakedOnRemove, 0);
    for (const auto& [image, app] : apps.entries) EXPECT_EQ(app->refs, 1);
  }
};

// Makes the entries that the code under test creates by class id.
class EntryFactory : public IClassFactory {
 public:
  // Keeps each entry after its last Release, so that TearDown can still read the final count.
  std::vector<std::unique_ptr<App>> made;
  LONG refs = 1;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    // A class that does not support aggregation refuses an outer object with this code.
    if (outer) return CLASS_E_NOAGGREGATION;
    made.push_back(std::make_unique<App>());
    // Drops the test's own starting reference, so the one added by QueryInterface belongs to the
    // caller alone: 0 becomes 1 here and has to return to 0.
    made.back()->refs = 0;
    return made.back()->QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Adds the reference that the ComPtr gives back when the profile wrapper is destroyed. Without it
// the count would fall below the test's own 1 and ExpectReleased would fail.
std::unique_ptr<Profile> Wrap(INetFwProfile* p) {
  p->AddRef();
  return std::make_unique<ComProfile>(win::ComPtr<INetFwProfile>(p));
}

// The running test program, as a path to a file that really exists.
std::wstring ThisProgram() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

bool Exists(const std::wstring&) { return true; }

// com_ is a member, so COM is initialised before SetUp checks it and stays so until after
// TearDown, when the fixture is destroyed.
class FirewallCom : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(com_.ok()); }
  win::ComScope com_;
};

class FirewallComEntries : public FirewallCom {
 protected:
  void SetUp() override {
    FirewallCom::SetUp();
    // From here on a CoCreateInstance for the entry class in this process reaches factory_.
    // REGCLS_MULTIPLEUSE lets one registration serve repeated requests.
    ASSERT_HRESULT_SUCCEEDED(CoRegisterClassObject(__uuidof(NetFwAuthorizedApplication), &factory_,
                                                   CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                                   &cookie_));
  }
  void TearDown() override {
    // The cookie stays 0 if registration did not succeed. Revoking comes before the counts are
    // read and before factory_ is destroyed, since COM holds the factory until then.
    if (cookie_) CoRevokeClassObject(cookie_);
    // Every entry the code made was handed over and then let go.
    for (const auto& app : factory_.made) EXPECT_EQ(app->refs, 0);
  }
  EntryFactory factory_;
  DWORD cookie_ = 0;
};

TEST_F(FirewallComEntries, RulesHoldThroughComAndEveryReferenceIsReleased) {
  const std::wstring app = ThisProgram();
  // The standard profile is wrapped twice below, so the third visit finds the entry already
  // enabled by the second and has nothing to do.
  FakeProfile domain, standard;  // the current profile is the standard one
  standard.apps.Put(app, L"old name", false);
  {
    // The inner block destroys the set, and with it each wrapper's reference, before
    // ExpectReleased reads the counts.
    ProfileSet set{Wrap(&domain), Wrap(&standard), Wrap(&standard)};
    AddApplication(set, app, L"Zarazi", Exists);
    ASSERT_EQ(domain.apps.entries.count(app), 1u);
    EXPECT_EQ(domain.apps.entries[app]->name, L"Zarazi");  // a new entry, made by COM
    // Only the domain profile lacked the entry; in the standard profile the existing one was
    // enabled, so a single object was created.
    EXPECT_EQ(factory_.made.size(), 1u);
    EXPECT_TRUE(domain.apps.entries[app]->enabled);
    EXPECT_EQ(standard.apps.entries[app]->name, L"old name");  // enabled, not replaced
    EXPECT_TRUE(standard.apps.entries[app]->enabled);

    // Disabled again so that removal has to enable the entry through COM before it takes it out.
    standard.apps.entries[app]->enabled = false;
    RemoveApplication(set, app);
    EXPECT_TRUE(domain.apps.entries.empty());
    EXPECT_TRUE(standard.apps.entries.empty());
  }
  domain.ExpectReleased();
  standard.ExpectReleased();
}

// With the firewall off, Add writes a new entry without regard to the listed one, and Remove
// leaves the list alone. The replaced entry must have no references left when it is dropped.
TEST_F(FirewallComEntries, SwitchedOffProfileGetsTheEntryAndKeepsIt) {
  const std::wstring app = ThisProgram();
  FakeProfile off;
  off.on = false;
  off.apps.Put(app, L"old name", true);
  {
    ProfileSet set{Wrap(&off), nullptr, nullptr};
    AddApplication(set, app, L"Zarazi", Exists);
    ASSERT_EQ(off.apps.entries.count(app), 1u);
    EXPECT_EQ(off.apps.entries[app]->name, L"Zarazi");  // replaced by the new entry
    RemoveApplication(set, app);
    EXPECT_EQ(off.apps.entries.count(app), 1u);
  }
  off.ExpectReleased();
}

// References of a real object, read without changing them.
ULONG RefsOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

TEST_F(FirewallCom, WineManagerOpensWithoutLeakingAReference) {
  win::ComPtr<INetFwMgr> manager;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(__uuidof(NetFwMgr), nullptr, CLSCTX_INPROC_SERVER,
                                            __uuidof(INetFwMgr), manager.put_void()));
  const ULONG before = RefsOf(manager.get());
  {
    ProfileSet set;
    HRESULT status = OpenProfiles(manager.get(), set);
    // Wine answers profiles by type with E_NOTIMPL; Windows gives all three.
    EXPECT_TRUE(SUCCEEDED(status) ? AllHeld(set) : status == E_NOTIMPL) << std::hex << status;
  }
  EXPECT_EQ(RefsOf(manager.get()), before);

  // The same through the path that creates its own manager, where only the status can be checked.
  ProfileSet set;
  HRESULT status = OpenFirewall(set);
  EXPECT_TRUE(SUCCEEDED(status) || status == E_NOTIMPL) << std::hex << status;
}

// Runs add, remove and the single entry calls against Wine's profile. Their results are not
// checked, because Wine keeps no list; what counts is that the profile's references end where they
// began.
TEST_F(FirewallCom, WineCurrentProfileIsCalledWithoutLeakingAReference) {
  win::ComPtr<INetFwMgr> manager;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(__uuidof(NetFwMgr), nullptr, CLSCTX_INPROC_SERVER,
                                            __uuidof(INetFwMgr), manager.put_void()));
  win::ComPtr<INetFwPolicy> policy;
  ASSERT_HRESULT_SUCCEEDED(manager->get_LocalPolicy(policy.put()));
  win::ComPtr<INetFwProfile> current;
  ASSERT_HRESULT_SUCCEEDED(policy->get_CurrentProfile(current.put()));
  const ULONG before = RefsOf(current.get());
  const std::wstring app = ThisProgram();
  {
    ProfileSet set{Wrap(current.get()), nullptr, nullptr};
    AddApplication(set, app, L"Zarazi Test", Exists);
    RemoveApplication(set, app);
    // Exists answers true for any path, so the missing file still gets past the file test and
    // reaches the COM calls.
    AddApplication(set, L"C:\\no such dir\\missing.exe", L"Missing", Exists);
    (void)set[0]->EntryEnabled(app);
    (void)set[0]->EnableEntry(app);
  }
  EXPECT_EQ(RefsOf(current.get()), before);
}

}  // namespace
}  // namespace zh::fw
