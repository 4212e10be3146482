#pragma once
// Decisions of the restart-time removal: whether others can re-point a path
// before the restart carries it out, and whether a handle holds what a path
// names. Kept apart from the system calls so they can be checked on every
// platform.
#include <cstdint>
#include <string>
#include <string_view>

namespace zh {

namespace access {
inline constexpr uint32_t kDeleteChild = 0x40;
inline constexpr uint32_t kDelete = 0x10000;
inline constexpr uint32_t kReadControl = 0x20000;
inline constexpr uint32_t kWriteDac = 0x40000;
inline constexpr uint32_t kWriteOwner = 0x80000;
inline constexpr uint32_t kFileAll = 0x1F01FF;
// What is known of a component whose rights could not be read.
inline constexpr uint32_t kUnknown = 0xFFFFFFFF;
}  // namespace access

// Where an absolute path's volume root ends: past "C:\" or "\\server\share\";
// 0 for a relative path or a malformed one.
size_t RootLength(std::wstring_view path);
// Where the component that starts at or after `from` ends (a separator or
// the path's end); the path's size when none is left.
size_t NextStepEnd(std::wstring_view path, size_t from);

// Whether others could re-point a path at one of its components, from what
// they may do to the component's parent and to the component itself: delete
// or rename the component, delete it from its parent, or rewrite the
// security of either. A path can be re-pointed when any component can.
bool StepRepointable(uint32_t parentRights, uint32_t ownRights);

// One access-control entry, as far as the ordinary groups go.
enum class Trustee : uint8_t {
  kOrdinary,     // Everyone, Authenticated Users or Users
  kOwnerRights,  // OWNER RIGHTS: the owner, whoever that is
  kOther,
};
// Whom a SID in its binary form names, as far as these rules go.
Trustee TrusteeOfSid(const uint8_t* sid);

struct AceFacts {
  bool allow = true;
  bool inheritOnly = false;
  uint32_t mask = 0;
  Trustee who = Trustee::kOther;
};
// The rights the entries of an access list give to the ordinary groups, fed
// in order, the way an access check asks for the most it may have: a right
// once denied stays denied, once granted stays granted. The owner may always
// read and rewrite the security, unless an OWNER RIGHTS entry says otherwise.
class OrdinaryRights {
 public:
  explicit OrdinaryRights(bool ownerOrdinary) : ownerOrdinary_(ownerOrdinary) {}
  void Add(const AceFacts& ace);
  uint32_t Result() const;

 private:
  bool ownerOrdinary_;
  bool ownerRightsNamed_ = false;
  uint32_t granted_ = 0, denied_ = 0;
};

// Whether a final path as the system reports it ("\\?\C:\a",
// "\\?\UNC\srv\share\a") names the ordinary full path ("C:\a",
// "\\srv\share\a"), letter case aside.
bool FinalPathNames(std::wstring_view finalPath, std::wstring_view path);

// Writes the value's digits in base 10 or 16, at least `width` of them
// (zeros first), and returns where they end. Room for 20 is enough.
wchar_t* WriteNumber(wchar_t* out, uint64_t value, unsigned base, int width);

}  // namespace zh
