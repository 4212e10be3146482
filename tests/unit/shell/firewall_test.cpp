/*
 * Checks the firewall rules against profiles held in memory. AddApplication and RemoveApplication
 * work on a ProfileSet of ListProfile objects, each of which reads and changes a Firewall and logs
 * the requested changes in its calls list. The tests then compare both the log and the entries
 * left behind. OpenOnce is driven with openers that count how often they run.
 */
#include "shell/firewall.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zh::fw {
namespace {

// One profile's authorised applications as the firewall keeps them.
struct Firewall {
  struct Entry {
    std::wstring name;
    bool enabled = true;  // a new entry is enabled by default
  };
  bool on = true;
  bool lookupFails = false;
  bool enableFails = false;
  std::map<std::wstring, Entry> entries;
  // Logs requests, not successes: an EnableEntry that fails is listed as well. Lookups are not
  // logged.
  std::vector<std::string> calls;  // the changes asked of this profile, in order
};

// Holds the Firewall by reference, so two profiles can share one, as the current and standard
// profiles do on a real machine. The Firewall has to outlive the profile.
class ListProfile : public Profile {
 public:
  explicit ListProfile(Firewall& fw) : fw_(fw) {}
  bool FirewallEnabled() override { return fw_.on; }
  std::optional<bool> EntryEnabled(const std::wstring& path) override {
    auto it = fw_.entries.find(path);
    // A failed lookup and an unlisted path give the same nullopt, so the rules cannot tell them
    // apart: Add then adds, Remove does nothing.
    if (fw_.lookupFails || it == fw_.entries.end()) return std::nullopt;
    return it->second.enabled;
  }
  bool EnableEntry(const std::wstring& path) override {
    fw_.calls.push_back("enable");
    if (fw_.enableFails) return false;
    // at() throws for an unlisted path, so enabling without a successful lookup would fail the
    // test.
    fw_.entries.at(path).enabled = true;
    return true;
  }
  void Add(const std::wstring& path, const std::wstring& name) override {
    fw_.calls.push_back("add");
    // Replaces an existing entry of that path, name and state included.
    fw_.entries[path] = {name, true};
  }
  void Remove(const std::wstring& path) override {
    fw_.calls.push_back("remove");
    fw_.entries.erase(path);
  }

 private:
  Firewall& fw_;
};

const std::wstring kApp = L"C:\\Program Files\\Zarazi\\zarazi.exe";
bool Exists(const std::wstring&) { return true; }
bool Missing(const std::wstring&) { return false; }

// Domain, standard, current: three distinct profiles unless told otherwise.
struct Machine {
  Firewall domain, standard, current;
  // The profiles refer to this Machine's members, so it must stay alive and in place while the set
  // is in use.
  ProfileSet Set() {
    return {std::make_unique<ListProfile>(domain), std::make_unique<ListProfile>(standard),
            std::make_unique<ListProfile>(current)};
  }
  std::array<Firewall*, 3> All() { return {&domain, &standard, &current}; }
};

TEST(FirewallRules, AddAuthorisesTheApplicationInEveryProfile) {
  Machine m;
  auto set = m.Set();
  AddApplication(set, kApp, L"Zarazi", Exists);
  for (Firewall* fw : m.All()) {
    ASSERT_EQ(fw->entries.count(kApp), 1u);
    EXPECT_EQ(fw->entries[kApp].name, L"Zarazi");
    EXPECT_TRUE(fw->entries[kApp].enabled);
    EXPECT_EQ(fw->calls, std::vector<std::string>{"add"});
  }
}

// One profile in a given state before an operation, and what it holds after.
struct EntryCase {
  const char* what;
  bool on;
  bool listed, enabled;
  bool lookupFails, enableFails;
  // Selects the operation; the states above are set before it, and calls and the fields below are
  // what it must leave.
  bool add;  // FWAddApplication, else FWRemoveApplication
  std::vector<std::string> calls;
  bool listedAfter;
  const wchar_t* nameAfter;
};

// With the firewall on, Add leaves an enabled entry, enables a disabled one and adds where lookup
// or enabling fails; with it off, Add always writes. Remove is the cautious side: it acts only
// with the firewall on and an entry that is, or can be made, enabled.
TEST(FirewallRules, EntryStatesBeforeAddAndRemove) {
  const EntryCase cases[] = {
      {"add, enabled entry left as it was", true, true, true, false, false, true, {}, true, L"old"},
      {"add, disabled entry enabled, not replaced",
       true,
       true,
       false,
       false,
       false,
       true,
       {"enable"},
       true,
       L"old"},
      {"add, not listed: new entry", true, false, false, false, false, true, {"add"}, true, L"new"},
      {"add, firewall off: new entry written",
       false,
       true,
       true,
       false,
       false,
       true,
       {"add"},
       true,
       L"new"},
      {"add, lookup fails: entry added (replacing)",
       true,
       true,
       true,
       true,
       false,
       true,
       {"add"},
       true,
       L"new"},
      {"add, enabling fails: entry replaced",
       true,
       true,
       false,
       false,
       true,
       true,
       {"enable", "add"},
       true,
       L"new"},
      {"remove, enabled entry removed",
       true,
       true,
       true,
       false,
       false,
       false,
       {"remove"},
       false,
       nullptr},
      {"remove, disabled entry enabled then removed",
       true,
       true,
       false,
       false,
       false,
       false,
       {"enable", "remove"},
       false,
       nullptr},
      {"remove, firewall off: entry kept",
       false,
       true,
       true,
       false,
       false,
       false,
       {},
       true,
       L"old"},
      {"remove, not listed: nothing", true, false, false, false, false, false, {}, false, nullptr},
      {"remove, lookup fails: entry kept", true, true, true, true, false, false, {}, true, L"old"},
      {"remove, enabling fails: entry kept",
       true,
       true,
       false,
       false,
       true,
       false,
       {"enable"},
       true,
       L"old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Firewall fw;
    fw.on = c.on;
    fw.lookupFails = c.lookupFails;
    fw.enableFails = c.enableFails;
    // "old" is the name before the operation and Add brings "new", so the name afterwards tells a
    // kept entry from a replaced one.
    if (c.listed) fw.entries[kApp] = {L"old", c.enabled};
    // One profile in the first slot is enough; the null slots are skipped, so the log holds this
    // profile's calls only.
    ProfileSet set{std::make_unique<ListProfile>(fw), nullptr, nullptr};
    if (c.add)
      AddApplication(set, kApp, L"new", Exists);
    else
      RemoveApplication(set, kApp);
    EXPECT_EQ(fw.calls, c.calls);
    ASSERT_EQ(fw.entries.count(kApp), c.listedAfter ? 1u : 0u);
    if (c.listedAfter) {
      EXPECT_EQ(fw.entries[kApp].name, c.nameAfter);
    }
  }
}

TEST(FirewallRules, MissingFileIsNeverAdded) {
  Machine m;
  // A switched-off profile takes new entries without a lookup, so the file test has to come before
  // that shortcut.
  m.domain.on = false;  // even where the firewall is off
  auto set = m.Set();
  AddApplication(set, kApp, L"Zarazi", Missing);
  for (Firewall* fw : m.All()) {
    EXPECT_TRUE(fw->entries.empty());
    EXPECT_TRUE(fw->calls.empty());
  }
}

TEST(FirewallRules, ProfilesAreVisitedInOrderDomainStandardCurrent) {
  Machine m;
  std::vector<std::wstring> order;
  // The file test runs once per visited profile, before anything is asked of it.
  auto set = m.Set();
  AddApplication(set, kApp, L"Zarazi", [&](const std::wstring&) {
    // Each digit is the number of changes made so far in domain, standard and current. "100" on
    // the second visit means that domain was finished before standard was begun, and "110" the
    // same for current.
    order.push_back(std::to_wstring(m.domain.calls.size()) +
                    std::to_wstring(m.standard.calls.size()) +
                    std::to_wstring(m.current.calls.size()));
    return true;
  });
  EXPECT_EQ(order, (std::vector<std::wstring>{L"000", L"100", L"110"}));
}

// The second visit finds the entry the first one added, already enabled, and leaves it. On removal
// the second visit finds nothing listed, so "remove" is logged once too.
TEST(FirewallRules, CurrentProfileThatIsAlsoStandardIsReachedTwiceButAddedOnce) {
  Firewall domain, standard;
  ProfileSet set{std::make_unique<ListProfile>(domain), std::make_unique<ListProfile>(standard),
                 std::make_unique<ListProfile>(standard)};
  AddApplication(set, kApp, L"Zarazi", Exists);
  EXPECT_EQ(standard.calls, std::vector<std::string>{"add"});
  RemoveApplication(set, kApp);
  EXPECT_EQ(standard.calls, (std::vector<std::string>{"add", "remove"}));
  EXPECT_TRUE(standard.entries.empty());
  EXPECT_TRUE(domain.entries.empty());
}

TEST(FirewallRules, MissingProfilesAreSkippedAndAnEmptySetChangesNothing) {
  Firewall current;
  ProfileSet partial{nullptr, nullptr, std::make_unique<ListProfile>(current)};
  AddApplication(partial, kApp, L"Zarazi", Exists);
  EXPECT_EQ(current.entries.count(kApp), 1u);

  ProfileSet none;
  AddApplication(none, kApp, L"Zarazi", Exists);
  RemoveApplication(none, kApp);
  // A set counts as held only when complete: one profile out of three is no better than none,
  // although AddApplication still works on the one present.
  EXPECT_FALSE(AllHeld(none));
  EXPECT_FALSE(AllHeld(partial));
}

TEST(FirewallRules, OpenOnceDoesNotReopenAHeldSet) {
  Machine m;
  int opened = 0;
  Opener open = [&](ProfileSet& set) {
    ++opened;
    set = m.Set();
    return 0L;
  };
  ProfileSet set;
  EXPECT_EQ(OpenOnce(set, open), 0);
  // The raw pointer identifies the object: a second opening would replace the set, and the
  // comparison below would notice it even without the counter.
  Profile* first = set[kDomain].get();
  EXPECT_EQ(OpenOnce(set, open), 0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(set[kDomain].get(), first);
}

// The opener leaves the set empty, so the next call has to try again and return the new status. A
// failure must not be remembered as an opened set.
TEST(FirewallRules, OpenOnceRetriesAnIncompleteSetAndPassesItsStatus) {
  int opened = 0;
  Opener failing = [&](ProfileSet&) {
    ++opened;
    return -2147467263L;  // E_NOTIMPL
  };
  ProfileSet set;
  EXPECT_EQ(OpenOnce(set, failing), -2147467263L);
  EXPECT_EQ(OpenOnce(set, failing), -2147467263L);
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace zh::fw
