/*
 * Checks how a 16-byte device id is derived from adapter, disk and processor texts, and when an id
 * stored in a profile file takes precedence over them. The profile tests share one pattern: put a
 * file in a fresh temporary folder, compute the id through IdFor, then compare both the id and the
 * bytes left on disk. The remaining tests cover the parts beneath and around this: MD5, the choice
 * of adapter, the decoding of disk serials, and the one computation shared by concurrent callers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "collector_fixture.h"
#include "report/device/device_digest.h"
#include "report/device/device_facts.h"
#include "report/device/device_profile.h"
#include "report/device/seq_id_generator.h"

namespace {

using testing_collector::TempDir;
using ZUZedOZ::Components;

// Binary mode keeps the \r\n line ends, so profiles can be compared byte for byte. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// High nibble first and in lower case, so that byte 0x1a gives "1a" and the result compares
// directly with Md5Hex.
std::string Hex(const uint8_t (&id)[16]) {
  std::array<uint8_t, 16> a;
  std::memcpy(a.data(), id, 16);
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (auto b : a) s += std::string{k[b >> 4], k[b & 15]};
  return s;
}

// This call may also create or replace the profile at path, so a test that needs the earlier
// content must read it before calling.
std::string IdFor(const Components& c, const std::string& path) {
  uint8_t id[16];
  ZUZedOZ::ComputeIdWithProfile(c, path, id);
  return Hex(id);
}

// Every optional part is set here, which is why the tests dereference disk and processor without a
// check.
const Components kFull{"001122334455", "SER123MODEL-XREV1", "Brand CPU @ 3GHz"};

// The last input has 80 characters and so runs past one 64-byte MD5 block; the shorter ones fit in
// a single block with their padding.
TEST(DeviceMd5, Rfc1321Vectors) {
  struct {
    const char* in;
    const char* hex;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"a", "0cc175b9c0f1b6a831c399e269772661"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
               {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& c : cases) EXPECT_EQ(ZUZedOZ::Md5Hex(c.in), c.hex) << c.in;
}

// The id is the MD5 of the adapter text directly followed by the disk text. The processor does not
// enter it and appears only as its own digest in config4.
TEST(DeviceProfile, FirstRunWritesProfile) {
  TempDir dir;
  std::string path = dir.File("GlobalMgr.db");
  std::string id = IdFor(kFull, path);
  EXPECT_EQ(id, ZUZedOZ::Md5Hex(kFull.adapter + *kFull.disk));
  EXPECT_EQ(ReadAll(path),
            "[Profile]\r\nconfig1=" + id + "\r\nconfig2=" + ZUZedOZ::Md5Hex(kFull.adapter) +
                "\r\nconfig3=" + ZUZedOZ::Md5Hex(*kFull.disk) +
                "\r\nconfig4=" + ZUZedOZ::Md5Hex(*kFull.processor) + "\r\nconfig5=1\r\n");
}

// Each case first stores a profile for kFull, then asks again with changed hardware. The profile
// holds while the processor matches and either adapter or disk still does: a new disk alone keeps
// the id, but a new disk and a new adapter together give a new one.
TEST(DeviceProfile, HardwareChangesAgainstAStoredProfile) {
  struct Case {
    const char* name;
    Components now;
    bool kept;  // the stored profile still holds
  } cases[] = {
      {"nothing changed", kFull, true},
      {"disk replaced", {kFull.adapter, "OTHERDISK", kFull.processor}, true},
      {"adapter replaced", {"aabbccddeeff", kFull.disk, kFull.processor}, true},
      {"processor replaced", {kFull.adapter, kFull.disk, "Another CPU"}, false},
      {"adapter and disk replaced", {"aabbccddeeff", "OTHERDISK", kFull.processor}, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.File("GlobalMgr.db");
    std::string first = IdFor(kFull, path);
    // Taken between the two calls, since the second one may replace the file.
    std::string before = ReadAll(path);
    std::string again = IdFor(c.now, path);
    if (c.kept) {
      // A valid profile gives its id back and is never rewritten.
      EXPECT_EQ(again, first) << c.name;
      EXPECT_EQ(ReadAll(path), before) << c.name;
    } else {
      EXPECT_EQ(again, ZUZedOZ::Md5Hex(ZUZedOZ::IdText(c.now, false))) << c.name;
      EXPECT_EQ(ReadAll(path), ZUZedOZ::FormatProfile(again, ZUZedOZ::DigestsOf(c.now))) << c.name;
    }
  }
}

TEST(DeviceProfile, StoredProfileRules) {
  auto d = ZUZedOZ::DigestsOf(kFull);
  // Thirty-two letters "a" have the form of a digest but are not computed from the hardware, so
  // getting them back shows that the id came from the file.
  const std::string id(32, 'a');
  Components no_disk{kFull.adapter, std::nullopt, kFull.processor};
  // The two cases without a disk differ only in config5. Where it is absent, the id is computed
  // anew with the processor brand in its text; where it is 1, the stored id stays.
  auto dn = ZUZedOZ::DigestsOf(no_disk);
  struct Case {
    const char* name;
    std::string profile;
    Components now;
    bool kept;     // the stored config1 is the id
    bool migrate;  // the processor brand joined the id text
  } cases[] = {
      {"valid, all three",
       "[Profile]\nconfig1=" + id + "\nconfig2=" + d.adapter + "\nconfig3=" + d.disk +
           "\nconfig4=" + d.processor + "\nconfig5=1\n",
       kFull, true, false},
      {"upper-case digests match",
       "[Profile]\nconfig1=" + id + "\nconfig2=" + std::string(d.adapter).replace(0, 4, "ABCD") +
           "\nconfig3=" + d.disk + "\nconfig4=" + d.processor + "\nconfig5=1\n",
       kFull, true, false},
      {"config1 of 31",
       "[Profile]\nconfig1=" + id.substr(1) + "\nconfig2=" + d.adapter + "\nconfig3=" + d.disk +
           "\nconfig4=" + d.processor + "\nconfig5=1\n",
       kFull, false, false},
      {"config1 of 33",
       "[Profile]\nconfig1=" + id + "b\nconfig2=" + d.adapter + "\nconfig3=" + d.disk +
           "\nconfig4=" + d.processor + "\nconfig5=1\n",
       kFull, false, false},
      {"no disk digest, disk now present",
       "[Profile]\nconfig1=" + id + "\nconfig2=" + d.adapter +
           "\nconfig3=\nconfig4=" + d.processor + "\nconfig5=1\n",
       kFull, false, false},
      {"no config5, no disk: migration",
       "[Profile]\nconfig1=" + id + "\nconfig2=" + dn.adapter +
           "\nconfig3=\nconfig4=" + dn.processor + "\n",
       no_disk, false, true},
      {"config5 set, no disk: kept",
       "[Profile]\nconfig1=" + id + "\nconfig2=" + dn.adapter +
           "\nconfig3=\nconfig4=" + dn.processor + "\nconfig5=1\n",
       no_disk, true, false},
      {"another section only", "[Other]\nconfig1=" + id + "\n", kFull, false, false},
      {"not hex",
       "[Profile]\nconfig1=" + std::string(32, 'z') + "\nconfig2=" + d.adapter +
           "\nconfig3=" + d.disk + "\nconfig4=" + d.processor + "\nconfig5=1\n",
       kFull, false, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.File("GlobalMgr.db");
    std::ofstream(path, std::ios::binary) << c.profile;
    std::string got = IdFor(c.now, path);
    if (c.kept) {
      EXPECT_EQ(got, id) << c.name;
      EXPECT_EQ(ReadAll(path), c.profile) << c.name;
      continue;
    }
    EXPECT_EQ(got, ZUZedOZ::Md5Hex(ZUZedOZ::IdText(c.now, c.migrate))) << c.name;
    std::string rewritten = ReadAll(path);
    // The new id must be stored along with config5=1, the mark that keeps a profile without a disk
    // from being migrated again.
    EXPECT_NE(rewritten.find("config1=" + got + "\r\n"), std::string::npos) << c.name;
    EXPECT_NE(rewritten.find("config5=1\r\n"), std::string::npos) << c.name;
  }
}

// The test does not create the folder "missing", so there is no profile to read and no place to
// store one; the id must still come from adapter and disk.
TEST(DeviceProfile, NoProfileFolderStillGivesTheHardwareId) {
  TempDir dir;
  std::string path = dir.File("missing/GlobalMgr.db");
  EXPECT_EQ(IdFor(kFull, path), IdFor(kFull, ""));
  EXPECT_EQ(IdFor(kFull, ""), ZUZedOZ::Md5Hex(kFull.adapter + *kFull.disk));
}

// Only a bounded prefix of the profile file is read; a file longer than any
// profile this client writes, or one without a usable profile, is damage: the
// id comes from the hardware and the file is replaced by a fresh profile.
TEST(DeviceProfile, DamagedOrOversizedProfileIsReplaced) {
  auto d = ZUZedOZ::DigestsOf(kFull);
  const std::string stored_id(32, 'a');
  const std::string valid = "[Profile]\r\nconfig1=" + stored_id + "\r\nconfig2=" + d.adapter +
                            "\r\nconfig3=" + d.disk + "\r\nconfig4=" + d.processor +
                            "\r\nconfig5=1\r\n";
  // Taken from the code under test, so the two padded cases stay exactly at the limit and one byte
  // past it if the constant changes.
  const size_t limit = ZUZedOZ::kProfileLimit;
  // The bytes start with a NUL, so the string is built with an explicit length; sizeof minus one
  // leaves out the literal's own terminator.
  static const char kJunk[] = "\0\x01[Profile\0]\n\0config1=\0";
  // Fills up with blanks after the last line end. The size must not be below that of valid, or the
  // unsigned subtraction wraps.
  auto padded = [&](size_t size) { return valid + std::string(size - valid.size(), ' '); };
  struct Case {
    const char* name;
    std::string content;
    bool kept;  // the stored id is used and the file left as it is
  } cases[] = {
      {"valid profile padded to the limit", padded(limit), true},
      {"valid profile one byte over the limit", padded(limit + 1), false},
      {"valid profile followed by a megabyte of junk", valid + std::string(1 << 20, '\xFF'), false},
      {"one long line without a newline", std::string(3 << 20, 'A'), false},
      {"binary junk with NUL bytes", std::string(kJunk, sizeof kJunk - 1), false},
      {"section header cut short", "[Profile", false},
      {"config5 far out of range",
       "[Profile]\nconfig1=" + stored_id + "\nconfig2=" + d.adapter + "\nconfig3=" + d.disk +
           "\nconfig4=" + d.processor + "\nconfig5=99999999999999999999999\n",
       true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.File("GlobalMgr.db");
    std::ofstream(path, std::ios::binary) << c.content;
    std::string got = IdFor(kFull, path);
    // The case with a huge config5 belongs here too: a number too large for 64 bits must neither
    // void the profile nor cause a rewrite.
    if (c.kept) {
      EXPECT_EQ(got, stored_id) << c.name;
      EXPECT_EQ(ReadAll(path), c.content) << c.name;
    } else {
      EXPECT_EQ(got, ZUZedOZ::Md5Hex(ZUZedOZ::IdText(kFull, false))) << c.name;
      std::string now = ReadAll(path);  // compared whole: a failure prints only its size
      EXPECT_TRUE(now == ZUZedOZ::FormatProfile(got, d))
          << c.name << ": " << now.size() << " bytes";
    }
  }
}

TEST(DeviceFacts, AdapterChoice) {
  using ZUZedOZ::AdapterCandidate;
  // Each candidate holds an address, an interface type and a rank, and the lowest rank wins among
  // usable types. The wifi entry has rank 1 against 2 for usb, yet loses because of its type 71.
  AdapterCandidate wifi{{0, 0, 0, 0, 0, 1}, 71, 1}, pci{{0, 0, 0, 0, 0, 2}, 6, 0},
      usb{{0, 0, 0, 0, 0, 3}, 6, 2}, ppp{{0, 0, 0, 0, 0, 4}, 23, 1}, zero{{0, 0, 0, 0, 0, 0}, 6, 3};
  // The same pair is given in both orders, so the result must depend on rank and not on position.
  EXPECT_EQ(ZUZedOZ::ChooseAdapterAddress({usb, pci}), "000000000002");
  EXPECT_EQ(ZUZedOZ::ChooseAdapterAddress({pci, usb}), "000000000002");
  EXPECT_EQ(ZUZedOZ::ChooseAdapterAddress({usb, wifi}), "000000000003");  // not Ethernet/PPP
  EXPECT_EQ(ZUZedOZ::ChooseAdapterAddress({usb, ppp}), "000000000004");
  EXPECT_EQ(ZUZedOZ::ChooseAdapterAddress({zero, usb}), "000000000003");
  // An all-zero address is not accepted even as the sole candidate; the result is then empty, as
  // for an empty list.
  EXPECT_FALSE(ZUZedOZ::ChooseAdapterAddress({zero}));
  EXPECT_FALSE(ZUZedOZ::ChooseAdapterAddress({}));
  EXPECT_EQ(ZUZedOZ::AddressText(ZUZedOZ::kFallbackAddress), "1a2b3c4d5e6f");
  EXPECT_EQ(ZUZedOZ::AdapterRank(1, "PCI\\VEN_8086"), 0);
  EXPECT_EQ(ZUZedOZ::AdapterRank(2, "USB\\X"), 1);
  EXPECT_EQ(ZUZedOZ::AdapterRank(1, "USB\\X"), 2);
  // Rank 3 is the last place, given here for the number 3 and whenever either value is missing.
  EXPECT_EQ(ZUZedOZ::AdapterRank(3, "PCI\\X"), 3);
  EXPECT_EQ(ZUZedOZ::AdapterRank(std::nullopt, "PCI\\X"), 3);
  EXPECT_EQ(ZUZedOZ::AdapterRank(1, std::nullopt), 3);
}

TEST(DeviceFacts, DiskTexts) {
  uint16_t words[256] = {};
  const char serial[] = "S1N2  ";
  // ATA strings pack two characters in a word, the first in the high byte: "S1" becomes 0x5331.
  for (int i = 0; i < 3; ++i) words[10 + i] = uint16_t(serial[i * 2] << 8 | serial[i * 2 + 1]);
  // Each word is two blanks, filling the field through word 19; AtaText must trim them.
  for (int i = 13; i <= 19; ++i) words[i] = 0x2020;
  EXPECT_EQ(ZUZedOZ::AtaText(words, 10, 19), "S1N2");
  // This text is not hex, so it is only trimmed although the flag is true.
  EXPECT_EQ(ZUZedOZ::StorageText("  WD-123  ", true), "WD-123");
  EXPECT_EQ(ZUZedOZ::StorageText("3531", true), "15");  // "51" decoded, pair swapped
  EXPECT_EQ(ZUZedOZ::StorageText("3531", false), "51");
  EXPECT_EQ(ZUZedOZ::StorageText("0001", true), "0001");  // not printable: kept as written
  // One letter or digit is enough, even after 19 blanks, while a blank with a dash is refused.
  EXPECT_TRUE(ZUZedOZ::AcceptStorageSerial("A"));
  EXPECT_TRUE(ZUZedOZ::AcceptStorageSerial(std::string(19, ' ') + "9"));
  EXPECT_FALSE(ZUZedOZ::AcceptStorageSerial(" -"));
  EXPECT_FALSE(ZUZedOZ::AcceptStorageSerial(""));
}

// Each call uses its own temporary generator, so the result and the count must be shared between
// objects. The count is expected to be exactly 1 after two threads ask at once.
TEST(DeviceId, RacingCallersComputeOnce) {
  uint8_t a[16] = {}, b[16] = {};
  std::thread t1([&] { ZUZedOZ::CSeqIDGenerator().GetDeviceId(a); });
  std::thread t2([&] { ZUZedOZ::CSeqIDGenerator().GetDeviceId(b); });
  // Both joins must come before a and b are read, because the threads write into them by
  // reference.
  t1.join();
  t2.join();
  EXPECT_EQ(Hex(a), Hex(b));
  EXPECT_EQ(ZUZedOZ::DeviceIdComputations(), 1);
  uint8_t c[16];
  // A later call must return the same id without raising the count.
  ZUZedOZ::CSeqIDGenerator().GetDeviceId(c);
  EXPECT_EQ(Hex(c), Hex(a));
  EXPECT_EQ(ZUZedOZ::DeviceIdComputations(), 1);
}

}  // namespace
