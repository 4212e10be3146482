#include "report/device/device_profile.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/user_file.h"
#include "report/device/device_digest.h"

namespace ZUZedOZ {

namespace {

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(uint8_t(s[b]))) ++b;
  while (e > b && std::isspace(uint8_t(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexId(const std::string& text, uint8_t (&id)[16]) {
  if (text.size() != 32) return false;
  for (int i = 0; i < 16; ++i) {
    int hi = HexValue(text[i * 2]), lo = HexValue(text[i * 2 + 1]);
    if (hi < 0 || lo < 0) return false;
    id[i] = uint8_t(hi << 4 | lo);
  }
  return true;
}

std::string HexOf(const std::array<uint8_t, 16>& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// A number as the INI reader gives it: leading digits, 0 when there are none;
// saturated rather than overflowing on a damaged value.
// (strtoll's reading, by hand: the C library's brings 1 KB into the DLL.)
int NumberOf(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;  // stops growing once past int's range
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (v <= INT_MAX) v = v * 10 + (text[i] - '0');
  if (negative) v = -v;
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// The profile as stored, or nothing when it cannot be read or is longer than
// any profile this client writes (then it is damage, and gets rewritten).
// Read and written by handle through the user-folder layer: the profile lies
// in the user's folder, where the path may be re-pointed at any moment.
std::optional<std::string> ReadProfileText(const std::string& path) {
  return zh::userfile::ReadSmallFile(zh::userfile::FromNarrowPath(path), kProfileLimit,
                                     zh::userfile::Channel::kClientLog);
}

void WriteProfileText(const std::string& path, const std::string& text) {
  // Not writable: the id is still computed from the hardware.
  zh::userfile::WriteSmallFile(zh::userfile::FromNarrowPath(path), text,
                               zh::userfile::Channel::kClientLog);
}

}  // namespace

ComponentDigests DigestsOf(const Components& c) {
  return {Md5Hex(c.adapter), c.disk ? Md5Hex(*c.disk) : std::string(),
          c.processor ? Md5Hex(*c.processor) : std::string()};
}

int AvailableCount(const Components& c) { return 1 + (c.disk ? 1 : 0) + (c.processor ? 1 : 0); }

std::optional<StoredProfile> ParseProfile(std::string_view text) {
  StoredProfile profile;
  bool in_section = false, found = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string t = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[') {
      in_section = t.back() == ']' && EqualsNoCase(Trim(t.substr(1, t.size() - 2)), "Profile");
      found = found || in_section;
      continue;
    }
    if (!in_section) continue;
    auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
    if (EqualsNoCase(key, "config1")) profile.config1 = value;
    if (EqualsNoCase(key, "config2")) profile.config2 = value;
    if (EqualsNoCase(key, "config3")) profile.config3 = value;
    if (EqualsNoCase(key, "config4")) profile.config4 = value;
    if (EqualsNoCase(key, "config5")) profile.config5 = NumberOf(value);
  }
  if (!found) return std::nullopt;
  return profile;
}

std::string FormatProfile(const std::string& id_hex, const ComponentDigests& d) {
  return "[Profile]\r\nconfig1=" + id_hex + "\r\nconfig2=" + d.adapter + "\r\nconfig3=" + d.disk +
         "\r\nconfig4=" + d.processor + "\r\nconfig5=1\r\n";
}

ProfileCheck CheckProfile(const StoredProfile& p, const Components& components) {
  ProfileCheck check;
  if (p.config1.size() != 32) return check;
  ComponentDigests d = DigestsOf(components);
  bool match = EqualsNoCase(p.config4, d.processor) &&
               (EqualsNoCase(p.config2, d.adapter) || EqualsNoCase(p.config3, d.disk));
  int available = AvailableCount(components);
  int stored = int(!p.config2.empty()) + int(!p.config3.empty()) + int(!p.config4.empty());
  check.migrate = p.config5 == 0 && components.processor &&
                  !(!p.config2.empty() && !p.config3.empty()) && available != 3 &&
                  available >= stored;
  if (check.migrate) return check;
  // A config1 that is not hex cannot give an id back.
  check.valid = match && available <= stored && ParseHexId(p.config1, check.id);
  return check;
}

std::string IdText(const Components& c, bool migrate) {
  std::string text = c.adapter;
  if (c.disk) text += *c.disk;
  if (migrate && c.processor) text += *c.processor;
  return text;
}

void ComputeIdWithProfile(const Components& components, const std::string& profile_path,
                          uint8_t (&id)[16]) {
  const std::string& path = profile_path;
  bool migrate = false;
  if (!path.empty()) {
    if (auto text = ReadProfileText(path)) {
      if (auto stored = ParseProfile(*text)) {
        ProfileCheck check = CheckProfile(*stored, components);
        if (check.valid) {
          std::memcpy(id, check.id, sizeof id);
          return;
        }
        migrate = check.migrate;
      }
    }
  }
  auto digest = Md5(IdText(components, migrate));
  std::memcpy(id, digest.data(), sizeof id);
  if (path.empty()) return;
  WriteProfileText(path, FormatProfile(HexOf(digest), DigestsOf(components)));
}

}  // namespace ZUZedOZ
